#pragma once
// Keeping windows on the screen.
#include <QMargins>
#include <QRect>

#include <functional>

class QWidget;

// The frame rectangle (frame and title bar included) that a window asking for `rahmen` gets on
// the available area `flaeche`: each side shrunk to the area's, then moved inside it. A
// rectangle that fits keeps its size and, where it already lies inside, its place.
QRect aufFlaeche(const QRect& rahmen, const QRect& flaeche);

// The frame a top-level window has around its client area: its own once the window system has
// given it one, else that of a visible top-level window in its normal state (a maximised one
// lacks side and bottom borders), else the last one seen, else an estimate (10 px borders under
// a 40 px title bar). Before the first show a window has no frame yet.
QMargins rahmenRaender(const QWidget* w);

// Brings the window, frame and title bar included, onto the available area of the screen it is
// on (or the primary screen) with aufFlaeche. Every window calls it when it opens, after taking
// its stored or design geometry, so that a stored rectangle from a larger or absent screen and a
// design size larger than a small screen both open a window whose title bar and buttons can be
// reached. A minimum size larger than the screen still wins: keep layouts able to shrink.
// The client rectangle is set, so that a window kept from before its frame is known is where
// the estimated frame puts it. Where the frame is not known yet (a first show under a window
// manager), the window is placed again, with its real frame, at the place and size it asked
// for as soon as the window system reports the frame: it is looked for every 20 ms for two
// seconds after the show, and after that at each move, resize, exposure or state change of the
// window, however late the frame; a window closed or hidden first is placed at its closing.
// For two seconds after that placement, a frame reported anew (the first can be read while the
// window manager was still moving the window) places it again, and a frame that a move or
// resize takes off the available area is brought back onto it.
void aufBildschirm(QWidget* w);

// The frame the window system reports now for a top-level window (its margins around the
// client area; none before the window is shown and while it is not framed). Tests replace the
// reading to deliver a frame late; an empty function restores the window system's.
using RahmenLeser = std::function<QMargins(const QWidget*)>;
void setRahmenLeser(RahmenLeser leser);
