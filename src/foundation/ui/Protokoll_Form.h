#pragma once
// The log window: shows the program log (the document ProtokollRichEd()) live, copies it to the
// clipboard, and keeps its position and size in the settings.
#include <QWidget>

class QTextEdit;
class QToolButton;
struct LogRun;

class TProtokoll_Form : public QWidget {
    Q_OBJECT
public:
    explicit TProtokoll_Form(QWidget* parent = nullptr);
    ~TProtokoll_Form() override;

    QWidget* Panel_TextTab = nullptr;
    QToolButton* Button_LoginZW = nullptr;
    QTextEdit* RichEd = nullptr;

    // Geometry in the settings "TALVO/Ostrafeld", group "Protokoll".
    void Reglesen();
    void Regschreiben();

    void Button_LoginZWClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void appendRun(const LogRun& run);
    void deleteLastLine();
    void rebuild();
    void scrollToEnd();

    int listenerId_ = 0;
    bool reading_ = false;
};

extern TProtokoll_Form* Protokoll_Form;
