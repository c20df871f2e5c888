#pragma once
// A layout that places its items left to right at their size hints and starts a new row when
// the next item does not fit, so that a narrow window wraps a tool bar instead of clipping it.
// Items of a row are centred vertically; the layout's height follows its width.
#include <QLayout>
#include <QList>

class FlussLayout : public QLayout {
public:
    explicit FlussLayout(QWidget* parent = nullptr, int abstandH = 1, int abstandV = 1);
    ~FlussLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return anordnen(QRect(0, 0, width, 0), false); }
    // The widest item: below that nothing can wrap any further.
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (only measures when setzen is false); returns the height used.
    int anordnen(const QRect& rect, bool setzen) const;

    QList<QLayoutItem*> items_;
    int abstandH_, abstandV_;
};
