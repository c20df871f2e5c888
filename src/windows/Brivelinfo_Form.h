#pragma once
// The about window: program name, version, maker's and licence notices; a double click opens
// the home page or the licence page in the default browser. Created hidden at start-up.
#include <QDialog>

class QLabel;
class QPushButton;

class TBrivelinfo_Form : public QDialog {
    Q_OBJECT
public:
    explicit TBrivelinfo_Form(QWidget* parent = nullptr);

    static const char* const HomePage;
    static const char* const LicencePage;

    QLabel* Label_Top;
    QLabel* Panel_Version;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Button_Close;

    void Label_TopDblClick();
    void Label2DblClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TBrivelinfo_Form* Brivelinfo_Form;
