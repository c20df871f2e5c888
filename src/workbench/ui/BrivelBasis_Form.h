#pragma once
// The main window (the workbench): folder trees and file lists, the control column with the
// tool pages, the two image views with their labels and tool bars, the Commander page, the
// start-up and shutdown, the settings, the Esc and Ctrl hook and the host interface.
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/BrivelHost.h"
#include "imaging/bitmap/Vierteldrehung.h"
#include "imaging/view/BildAnsicht.h"
#include "windows/BrivelOptionen_Form.h"
#include "workbench/Einstellungen.h"
#include "workbench/Ziehregeln.h"
#include "workbench/ui/BrivelBasis_Bearbeiten.h"
#include "workbench/ui/BrivelBasis_Lauf.h"
#include "workbench/ui/BrivelBasis_Pane.h"
#include "workbench/ui/KurzLabel.h"

class ImageView;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QFileSystemModel;
class QLabel;
class QMenu;
class QModelIndex;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QTreeView;

// The combining operations of the middle column.
enum class MitteOp { Mitteln, Multi, Subtrahieren, Addieren, LogischUnd, LogischOr, LogischXOr };

// Brush retouch state: the brush maps, the snapshot of the right image with its control mask,
// the bounds at the snapshot, and the copy points and shift.
struct RetuscheZustand {
    TIEBitmap PinselKegel;
    TIEBitmap PinselKegelRR;
    TIEBitmap RBild;
    TIEBitmap KontrollMaske;
    int gb_Pinselmaximum = 65535;
    int gb_PinselScreenRadius = 0;
    int gb_xGrenzeq = 0, gb_yGrenzeq = 0;
    int gb_xGrenzez = 0, gb_yGrenzez = 0;
    int gb_RechtsBreite = 0, gb_RechtsHoehe = 0;
    bool gb_copyleftsel2 = false, gb_copyleftsel3 = false;
    int gb_copyselbxleft = 0, gb_copyselbyleft = 0;
    int gb_copyselbxright = 0, gb_copyselbyright = 0;
    int gb_copydiffx = 0, gb_copydiffy = 0;
};

// Edge of the sharpening blur for the smoothing spinner's value (3 -> 4, 17 -> 18).
int SchaerfenKante(int n);

class TBrivelBasis_Form : public QMainWindow, public BrivelHost {
    Q_OBJECT
public:
    explicit TBrivelBasis_Form(QWidget* parent = nullptr);
    ~TBrivelBasis_Form() override;

    // --- Shell ---
    void FormShow();
    void FormClose();
    bool FormCloseQuery();
    void disenableControls(bool enable);
    void disenableControlsAllWithoutShiftLeftSel(bool enable);
    void CheckUndoStatusrechts();
    void CheckUndoStatuslinks();
    void PageControl_WerkzeugePageChange();
    void setDateiListenIcons();
    void MainMenuBasis_OptionenClick();
    void MainMenu_ProtokollFensterClick();
    void MainMenuBasis_InfoClick();
    // Follows the options window's signals (second tree, file controls locked while it is open).
    void verbindeOptionen(TBrivelOptionen_Form* optionen);
    // The options window's values (its defaults when there is none).
    OptionenWerte optionenWerte() const;
    // Shows or hides the second file pane (the options window's "Show second folder tree").
    void setZweiterOrdnerbaum(bool show);
    // Enables or disables both folder trees and file lists (while the options window is open).
    void setDateiControlsEnabled(bool enable);
    // Splits the two views evenly.
    void Panel_ViewsegalizeDblClick();
    // True once the start-up sequence ran.
    bool startupDone() const { return startupDone_; }

    // --- Settings ---
    void getRegVars();
    void setRegVars();
    void werteAusSteuerelementen(EinstellungenWerte& w) const;

    // --- Parameters and file selection ---
    void setBrivelParameters();
    bool CheckImageCount(const std::string& operationName);
    // Selected files of the left list in processing order (each file once, whichever of its
    // columns are selected).
    void getDateiliste(std::vector<std::string>& list);
    // Number of selected files of the left list.
    int anzahlAusgewaehlt() const;
    // "Select all images": every file of the left list.
    void alleAuswaehlen();
    // Folder shown by the left and right folder tree.
    std::string ordnerLinks() const;
    std::string ordnerRechts() const;
    // Folder selected in the left folder tree.
    std::string baumOrdnerLinks() const;
    // Opens a folder in the left or right tree (and its file list).
    void oeffneOrdnerLinks(const std::string& folder);
    void oeffneOrdnerRechts(const std::string& folder);
    // Opens the left tree's folder again after a run. The rows move only to bring the folder
    // into view when it is out of view, and not at all while the pointer is over the tree or
    // a mouse button is down.
    void ordnerZurueckLinks(const std::string& folder);

    // --- Views ---
    bool BildLadenLinks(const std::string& name);
    bool BildLadenRechts(const std::string& name);
    bool BildLaden(const std::string& name);
    void LadefehlerMelden();
    void setInfoLinks() override;
    void setInfoRechts() override;
    void setLinksFarbLabel(int x, int y);
    void setRechtsFarbLabel(int x, int y);
    void SynchronizeRechts();
    void SynchronizeLinks();
    BildAnsicht& ansichtLinks() { return links_->model; }
    BildAnsicht& ansichtRechts() { return rechts_->model; }
    BrivelBildPane& paneLinks() { return *links_; }
    BrivelBildPane& paneRechts() { return *rechts_; }
    const BrivelBildPane& paneLinks() const { return *links_; }
    const BrivelBildPane& paneRechts() const { return *rechts_; }

    // --- Runs (BrivelBasis_Lauf.cpp) ---
    // Runs an operation inside the frame every operation button and the Commander share: the
    // parameters copied, the selection checked and taken, the cancel flag cleared, the busy flag
    // set and the working areas disabled; afterwards, also when the operation throws, the
    // closing steps restore them (an exception ends there: logged, the run failed, its text in
    // the error box). False when refused (busy, or too few images selected).
    bool LaufStarten(const LaufArt& art, const std::function<void(LaufKontext&)>& operation);

    // --- Commander (BrivelBasis_Commander.cpp) ---
    // Both run buttons: Button_ProcessAllCommands as sender carries the lines out, any other
    // sender only checks them.
    void Button_AllCommandsClick(QObject* sender);
    // File buttons: the dialogs, then the file functions below (false with an error box).
    void Button_LoadCommandClick();
    void Button_LoadCommandplusClick();
    void Button_SaveCommandClick();
    bool CommanderLaden(const std::string& file);
    bool CommanderAnhaengen(const std::string& file);
    bool CommanderSpeichern(const std::string& file);
    // The editor's lines (paragraphs).
    std::vector<std::string> commanderZeilen() const;
    // Adds a line at the end (a line break first when the last line has none).
    void CommanderZeileHinzufuegen(const std::string& line);
    // Drops from source: only the left folder tree is accepted; the folder is DragDateiliste's
    // first entry. A folder holding "<", ">" or a line break is refused with a message.
    bool CommanderDragOver(QObject* source) const;
    void CLabel_DragDrop(QObject* source, QLabel* label);
    void CommanderDragDrop(QObject* source);
    // Right click: the caret line's folder opens in the left tree.
    void CommanderMouseUp(Qt::MouseButton button);

    // --- Retouch (BrivelBasis_Retusche.cpp) ---
    // Applies gflag_retusche to the controls and the views.
    void switchRetuscheControls();
    void setPinsel();
    void setPinselRR(int side, int factor, int peak);
    // Snapshot of the right image as the blend's background, with a cleared control mask.
    void setRetusche();
    void resetRetuschePoints();
    void Button_RetuscheClick();
    void Spin_PinselSChange();
    void Track_PinselMouseUp();
    void Button_SelectShiftPointsClick();
    void View_MouseDown(bool links, int x, int y, Qt::MouseButton button);
    void View_MouseMove(bool links, int x, int y, bool leftHeld);
    void View_MouseUp();
    void View_RechtsMouseLeave();
    const RetuscheZustand& retusche() const { return ret_; }

    // --- View tools (BrivelBasis_Werkzeuge.cpp) ---
    void Button_linksRueckgaengigClick();
    void Button_rechtsRueckgaengigClick();
    void Button_rechtsGaussFilterClick();
    void Button_rechtsKontrastieren2FClick();
    void Button_rechtsKontrastierenClick();
    void Button_rechtsWallisfilterClick();
    void Button_rechtsInvertClick();
    void Button_rechtsSchaerfenClick();
    // Quarter and half turns and flips of the right image.
    void rechtsDrehenKippen(TVierteldrehung art);
    // "Save as": the dialog, then BildSpeichernUnter with the chosen name.
    void SpeichernUnterClick(bool links);
    // Saves a view's image under a name (asks before overwriting). A failure shows the file
    // layer's reason and changes no label, name or changed flag. Either way the dialog's
    // folder moves to the name's folder.
    bool BildSpeichernUnter(bool links, const std::string& datei);
    void InZWClick(bool links);
    // "Modify image" on a view: the question (the dialog unless replaced, e.g. by tests), then
    // its answer applied; a cancel leaves the undo history as it was.
    void BearbeitenClick(bool links);
    std::function<std::optional<BearbeitenAntwort>(const TIEBitmap&)> BearbeitenFrage;
    void AusZWClick(bool links);
    std::string SaveDialogLinks_InitialDir;

    // --- Pairwise operations (BrivelBasis_Paare.cpp) ---
    void Button_mitteKombinierenClick(MitteOp op);
    // Only drags from the left file list are accepted.
    bool Button_mitteDragOver(QObject* source) const;
    // Combines the first file of DragDateiliste with the right image.
    void Button_mitteDragDrop(MitteOp op, QObject* source);
    void Button_mitteDimensionenanpassenRechtsClick();
    void Button_mitteDimensionenanpassenLinksClick();
    void Button_mitteVerschiebenClick();
    void Button_mitteVergroessernClick();
    void Button_mitteVerschiebenTestClick();
    void Button_mitteVergroessernTestClick();

    // --- Folder trees, file lists and their menus (BrivelBasis_Baeume.cpp) ---
    // Handlers with a left and a right twin take the side (links) as argument.
    // A mouse press on a tree: the right button keeps the node's path for the tree's menu
    // (ug_Folder..._RechtsDownFTPfad) and opens the menu, without selecting the node.
    void FolderTree_MouseDown(bool links, Qt::MouseButton button, const QPoint& pos);
    // Path labels: double click opens the folder in the file manager; the middle button
    // opens the clipboard's folder in the tree; the right button copies the full path.
    void Label_PfadDblClick(bool links);
    void Label_PfadMouseDown(bool links, Qt::MouseButton button);
    void FileList_LinksDblClick();
    void FileList_RechtsDblClick();
    void FileList_LinksKeyUp(int key);
    void FileList_LinksMouseEnter();
    // Tree menus; they act on the right-clicked path.
    void MenuFolder_NeuerOrdnerClick(bool links);
    void MenuFolder_LoeschenClick(bool links);
    void MenuFolder_AktualisierenClick(bool links);
    void MenuFolderLinks_TransferClick();
    void MenuFolderLinks_OpenLogClick();
    // List menus: "Delete file(s)" (left) and "Delete files" (right).
    void MenuFiles_LoeschenClick(bool links);
    void MenuFiles_BildbetrachterClick();
    void BackupfilesClick();
    void MenuFiles_LBClick();
    void MenuFiles_RBClick();
    void MenuFile_OpenExternClick();
    // Starts program with the file as its one argument (no shell); false with an error box.
    bool ExternOeffnen(const std::string& program, const std::string& file);
    // "Rename File": the input box, then DateiUmbenennenAnwenden.
    void MenuFiles_RenameClick();
    // Renames the left list's file to newName in its folder; "Rename failed" on failure.
    bool DateiUmbenennenAnwenden(const std::string& file, const std::string& newName);
    void View_Menu_UntersuchenClick(bool links);
    void Button_selektierenClick();
    void Button_deselektierenClick();
    void Button_BildbetrachterClick();
    // The file under a list's cursor ("" when none) and its selected files, top to bottom.
    std::string listenDatei(bool links) const;
    std::vector<std::string> ausgewaehlteDateien(bool links) const;
    QMenu *PopupMenu_FolderTreeLinks = nullptr, *PopupMenu_FolderTreeRechts = nullptr,
          *PopupMenu_FileListLinks = nullptr, *PopupMenu_FileListRechts = nullptr,
          *PopupMenu_ViewLinks = nullptr, *PopupMenu_ViewRechts = nullptr;

    // --- Drag and drop (BrivelBasis_Ziehen.cpp) ---
    // What a drag carries: DragDateiliste, filled when it starts.
    void FileList_LinksStartDrag();
    void FolderTree_LinksStartDrag();
    // Whether target accepts a drag from source, and with which cursor.
    ZiehAnnahme DragOver(QObject* target, QObject* source) const;
    // The drops; node is the tree's node under the drop point (invalid when none).
    void FolderTree_LinksDragDrop(QObject* source, const QModelIndex& node);
    void FolderTree_RechtsDragDrop(QObject* source, const QModelIndex& node);
    void FileList_RechtsDragDrop(QObject* source);
    void View_DragDrop(bool links, QObject* source);

    // --- Stacking entries (BrivelBasis_Stacks.cpp) ---
    void Stack_Click(QObject* sender);
    void Button_ReworkP1Click();
    void Button_FocusFinishS2Click();

    // --- Host ---
    void processMessages() override;
    void setInfoLinksText(const std::string& text) override;
    void setInfoLinksColor(unsigned color) override;
    bool messageBox(MessageKind kind, const std::string& title, const std::string& text,
                    bool defaultAnswer) override;
    BildAnsicht* viewLinks() override { return &links_->model; }
    BildAnsicht* viewRechts() override { return &rechts_->model; }
    void repaintView(Ansicht which) override;
    void fitView(Ansicht which) override;
    void viewsGleichBreit() override;
    void setNameLinks(const std::string& text) override;
    void setNameRechts(const std::string& text, unsigned color = 0) override;
    void setProgress(int percent) override;
    void setBusyCursor(bool busy) override;
    void setSaveDialogRechtsFolder(const std::string& folder) override;
    void repaintInfoLinks() override;
    // S2 from the workbench: the rework window opens in memory with the stack's base and
    // bands, for the folder of the left tree.
    void Button_HDRStapelSimpleClick();
    void Button_CollageClick();
    void Button_0CreateProjectFolderClick();
    void reworkVorbereiten(bool p1) override;
    bool reworkZeigen() override;
    void reworkS2Uebergeben(const TIEBitmap& basis, const TIEBitmap& band0,
                            const TIEBitmap& band1) override;

    // Text of the last message box (also when answered headless).
    std::string letzteMeldung;

    // Message boxes are answered with their default while this is set (tests, batch runs).
    static bool s_headlessMessages;
    // While s_headlessMessages is set: answers question boxes and Yes/No/All boxes by their
    // text when set.
    std::function<bool(const std::string&)> headlessFrage;
    std::function<JaNeinAlle(const std::string&)> headlessJaNeinAlle;
    // The clock (milliseconds) that ends a folder opening's keep-in-view; tests move it.
    static qint64 (*s_baumUhr)();
    JaNeinAlle jaNeinAlleBox(const std::string& title, const std::string& text) override;

    // --- Controls other parts drive, grouped by the part of the window that holds them (the
    // object names are the former member names: "RzMeter", "FileList_Links", ...) ---
    // The top bar: progress meter, the hidden test bar and the status label.
    struct ObenLeiste {
        QWidget* panel = nullptr;        // Panel_Oben
        QProgressBar* meter = nullptr;   // RzMeter
        QWidget* testPanel = nullptr;    // Panel_Testoben
        QCheckBox* pyraPause = nullptr;  // Check_TestPyraPause
        KurzLabel* info = nullptr;       // Label_infoLinks
    } oben;
    // A file pane: path label, folder tree and file list with their models.
    struct DateiPane {
        QWidget* panel = nullptr;                  // Panel_Dateien<Side>
        QLabel* pfad = nullptr;                    // Label_Pfad<Side>
        QTreeView* baum = nullptr;                 // FolderTree_<Side>
        QListView* liste = nullptr;                // FileList_<Side>
        QFileSystemModel* ordnerModell = nullptr;  // FolderModel_<Side>
        QFileSystemModel* dateiModell = nullptr;   // FileModel_<Side>
    } dateienLinks, dateienRechts;
    // The image sides' widgets are their panes' (paneLinks(), paneRechts()).
    QSplitter* Splitter_Haupt = nullptr;
    QTabWidget* PageControl_BildCommand = nullptr;
    QTextEdit* RichEd0 = nullptr;
    // The main menu's entries.
    struct Menue {
        QAction* optionen = nullptr;   // MainMenuBasis_Optionen
        QAction* protokoll = nullptr;  // MainMenu_ProtokollFenster
        QAction* info = nullptr;       // MainMenuBasis_Info
    } menue;
    // The control column: its scroll box, the order buttons and the tool pages.
    struct Steuerung {
        QScrollArea* scroll = nullptr;       // ScrollBox_Steuerung
        QWidget* panel = nullptr;            // Panel_Steuerung
        QWidget* grundfunktionen = nullptr;  // Panel_Grundfunktionen
        QTabWidget* seiten = nullptr;        // PageControl_Werkzeuge (beginner, expert)
        QToolButton* obenUnten = nullptr;    // Button_ObenUnten
        QToolButton* untenOben = nullptr;    // Button_UntenOben
    } steuerung;
    // The brush panel of the control column.
    struct PinselFeld {
        QWidget* panel = nullptr;                 // Panel_Brush
        QSpinBox* radius = nullptr;               // Spin_PinselradiusS
        QSlider* haerte = nullptr;                // Track_PinselhaerteS
        QSlider* opazitaet = nullptr;             // Track_PinselopazitaetS
        QSpinBox* kopierX = nullptr;              // Spin_Copyshiftx
        QSpinBox* kopierY = nullptr;              // Spin_Copyshifty
        QAbstractButton* kopierpunkte = nullptr;  // Button_SelectShiftPoints
        QToolButton* rueckgaengig = nullptr;      // Button_rechtsRueckgaengig1
    } pinselFeld;
    // The beginner tool page.
    struct SeiteBeginner {
        QSlider* schaerfe = nullptr;    // Track_0StackSchaerfe
        QAbstractButton* s1 = nullptr;  // Button_FocusS1beginner
    } seiteBeginner;
    // The expert tool page: stack parameters, scaling and the series turns and flips.
    struct SeiteExpert {
        QSlider* schaerfe = nullptr;                  // Track_StackSchaerfe
        QSlider* struktur = nullptr;                  // Track_StackStruktur
        QSlider* entrauschen = nullptr;               // Track_StackDenoise
        QSlider* hdrFaktor = nullptr;                 // Track_HDRfak
        QSlider* hdrStruktur = nullptr;               // Track_HDRStructure
        QCheckBox* scaleSE = nullptr;                 // Check_FocusScaleSE
        QCheckBox* scaleSI = nullptr;                 // Check_FocusScaleSI
        QCheckBox* shift = nullptr;                   // Check_FocusShift
        QSpinBox* subStackGroesse = nullptr;          // Spin_FocusSubStackSize
        QSpinBox* subStackUeberlappung = nullptr;     // Spin_FocusSubStackOverlap
        QSpinBox* skalierung = nullptr;               // Spin_Scale
        QRadioButton* skalierungBreite = nullptr;     // Radio_ScaleWidth
        QRadioButton* skalierungHoehe = nullptr;      // Radio_ScaleHeight
        QAbstractButton* s1 = nullptr;                // Button_FocusS1expert
        QAbstractButton* alleHKippen = nullptr;       // Button_AlleHKippen
        QAbstractButton* alleVKippen = nullptr;       // Button_AlleVKippen
        QAbstractButton* alleRechtsDrehen = nullptr;  // Button_AlleRechtsDrehen
        QAbstractButton* alleLinksDrehen = nullptr;   // Button_AlleLinksDrehen
        QAbstractButton* alle180Drehen = nullptr;     // Button_Alle180Drehen
    } seiteExpert;
    // The "Images" page: the two sides, the middle column and the right side's contrast tools.
    struct SeiteBilder {
        QWidget* seite = nullptr;                   // Tab_Images
        QWidget* panel = nullptr;                   // Panel_Views
        QSplitter* splitter = nullptr;              // Splitter_ViewsHost
        QWidget* mitte = nullptr;                   // Panel_ViewMitte
        QSpinBox* gewichtLinks = nullptr;           // Spin_mitteMittelnLinksgewicht
        QSpinBox* gewichtRechts = nullptr;          // Spin_mitteMittelnRechtsgewicht
        QSpinBox* kanteAnalyse = nullptr;           // Spin_KanteAnalyse2
        QSpinBox* kontrast = nullptr;               // Spin_Kontrast2
        QSpinBox* kontrastHelligkeit = nullptr;     // Spin_KontrastHelligkeit2
        QToolButton* linksRueckgaengig = nullptr;   // Button_linksRueckgaengig
        QToolButton* rechtsRueckgaengig = nullptr;  // Button_rechtsRueckgaengig
    } seiteBilder;
    // The "Commander" page.
    struct SeiteCommander {
        QWidget* seite = nullptr;     // Tab_Commander
        QWidget* links = nullptr;     // Panel_CommanderLinks
        KurzLabel* info = nullptr;    // Label_Commanderinfo
        QTextEdit* editor = nullptr;  // Commander
    } seiteCommander;

    // Save dialogs' remembered folders and names.
    std::string SaveDialogRechts_InitialDir;
    std::string SaveDialogRechts_FileName;
    std::string OpenDialog_Commander_InitialDir;
    std::vector<std::string> DragDateiliste;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void buildMenue();
    QWidget* buildObenLeiste(QWidget* central);
    QWidget* buildDateiPane(bool links);
    QWidget* buildSteuerung();
    QWidget* buildBeginnerSeite();
    QWidget* buildExpertSeite();
    QWidget* buildBildSeite();
    QWidget* buildViewPanel(bool links);
    void connectStacks();
    void connectPaare();
    void reworkKlick(bool p1);
    void connectWerkzeuge();
    // The right view's tool frame: blank test, hourglass, one undo step, the operation, repaint.
    bool rechtsWerkzeug(const std::function<void(TIEBitmap&)>& operation, bool nachrichten,
                        bool neueGroesse);
    std::string SpeichernDialog(bool links);
    void connectRetusche();
    void connectCommander();
    void connectBaeume();
    void connectZiehen();
    // The folder of a tree's current node ("" when none).
    std::string baumOrdner(bool links) const;
    // After a change on disk: lets the tree catch up, brings it back to ordner when it left
    // it meanwhile, and expands the current node one level.
    void baumAktualisieren(bool links, const std::string& ordner);
    // Makes folder the tree's current node, expands it one level and scrolls it into view.
    // While the folder listings this opening started (the node's and those of its ancestors
    // not listed before) come in and their rows are sorted, the node is kept in view; that
    // ends at the first listing after them, a second after the opening, or when the pointer
    // enters the tree or the user clicks, scrolls, types or drags there, whichever comes
    // first. Afterwards, and while the pointer is over the tree or a mouse button is down,
    // nothing scrolls on its own. With nurWennVerdeckt the node is brought into view only when
    // it is out of view (and never centred), and nothing scrolls while the pointer is over the
    // tree or a mouse button is down.
    void baumZeigen(bool links, const std::string& folder, bool nurWennVerdeckt = false);
    // Keeps the tree's rows where the user sees them (see baumZeigen).
    void baumScrollFolgen(QTreeView* tree, QFileSystemModel* model);
    bool mitteEreignis(QObject* watched, QEvent* event);
    void mitteAnwenden(MitteOp op, const TIEBitmap& quelle, TIEBitmap& ziel, bool kontrast);
    // Restores what a dab needs (formats, snapshot sizes); false when there is nothing to paint.
    bool retuscheBereit();
    void tupfen(bool links, int x, int y);
    QWidget* buildMitte();
    QWidget* buildCommanderSeite();
    void connectViews();
    void FolderTree_LinksFolderChange();
    void FolderTree_RechtsFolderChange();
    void ordnerWechseln(DateiPane& seite, std::string& aktFolder);
    void zoomToggle(ImageView* view);
    void setPfadLabel(QLabel* label, const QString& path);
    void setDateilisteLook(QListView* list, int entry);
    void Check_FocusScaleSEClick();
    void Check_FocusScaleSIClick();
    // The preliminary-result note that waits for the run's first image in the right view.
    void vorlaeufigenHinweisNachholen();

    std::unique_ptr<BrivelBildPane> links_;
    std::unique_ptr<BrivelBildPane> rechts_;
    TBrivelOptionen_Form* verbundeneOptionen_ = nullptr;
    RetuscheZustand ret_;
    QAbstractButton* Button_RetuscheS_ = nullptr;
    QButtonGroup* orderGroup_ = nullptr;
    bool startupDone_ = false;
    bool closing_ = false;
    bool vorlaeufigAusstehend_ = false;  // see vorlaeufigenHinweisNachholen
    // Values kept for the histogram viewer (read and written back with the settings).
    EinstellungenWerte histoWerte_;
};

extern TBrivelBasis_Form* BrivelBasis_Form;

// Path of the left and right tree's node last pressed with the right mouse button.
extern std::string ug_FolderLinks_RechtsDownFTPfad;
extern std::string ug_FolderRechts_RechtsDownFTPfad;

// Application-wide key hook of the main window: Esc anywhere sets flagb_abbruch and is consumed;
// the Ctrl key sets and clears gb_ctrldown. Installed on the QApplication by the main window.
class BrivelKeyHook : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
