// The main window: video list on the left, preview on the right, the run button. Every
// control of the window is created here at its place; the preview and the conversion run
// attach their behaviour to these controls (preview.h, conversion_run.h).
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QDate>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "core/app_state.h"
#include "main/video_list.h"
#include "platform/dialogs.h"
#include "ui/skin/skin.h"

class Preview;
class ConversionRun;
class FileProber;
struct TList_item;
class TINFO_form;
class PreviewAllWindow;

namespace platform {
class IniFile;
class SingleInstance;
}  // namespace platform

// How names reach the adding loop; the folder way tests extensions and guards each probe.
enum class AddWay { Dialog, Drop, Folder };

// Update interval in days for the options window's interval item: 0 -> 1, 1 -> 7, else 30.
int UpdateIntervalDays(int intervalItem);
// The start-day counter of the first showing: counts distinct days the program was started
// and resets the count once it reaches the update interval.
void CountStartDay(const platform::IniFile& ini, const QDate& today, int intervalDays);

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    TForm1(AppState& state, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    AppState& State;
    platform::Dialogs& Dialogs;

    // Menu bar and its items.
    QMenuBar* bsSkinMainMenuBar1 = nullptr;
    QAction* AddFilesItem = nullptr;
    QAction* AddFolderItem = nullptr;
    QAction* FileInformationItem = nullptr;
    QAction* StartWatermarkingItem = nullptr;
    QAction* SaveWatermarkItem = nullptr;
    QAction* LoadWatermarkItem = nullptr;
    QAction* CloseItem = nullptr;
    QAction* RemoveItem = nullptr;
    QAction* ClearItem = nullptr;
    QAction* AddTextItem = nullptr;
    QAction* AddImageItem = nullptr;
    QAction* AddShapeItem = nullptr;
    QAction* UndoItem = nullptr;            // Ctrl+Z
    QAction* RedoItem = nullptr;            // Ctrl+Shift+Z, Ctrl+Y
    QAction* ScaleWithVideoItem = nullptr;  // checkable: the design's switch
    QAction* PreviewAllItem = nullptr;
    QAction* OptionItem = nullptr;
    QActionGroup* AfterDoneGroup = nullptr;  // six radio items, data() = 0..5
    QAction* HelpContentItem = nullptr;
    QAction* SupportItem = nullptr;
    QAction* ProductInfoItem = nullptr;
    QAction* CheckUpdateItem = nullptr;
    QAction* AboutItem = nullptr;
    QAction* PlayPauseKey = nullptr;  // Space: Play or Pause, whichever shows

    // Video list.
    skin::ImageButton* ADD_Button = nullptr;
    skin::ImageButton* DELETE_Button = nullptr;
    skin::ImageButton* clear_button = nullptr;
    QWidget* PaintBox1 = nullptr;
    QScrollBar* ScrollBox1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* PreviewItem = nullptr;
    QAction* PopupAddTextItem = nullptr;
    QAction* PopupAddImageItem = nullptr;
    QAction* PopupAddShapeItem = nullptr;
    QAction* ConvertToItem = nullptr;

    // Preview.
    QWidget* Display = nullptr;
    skin::ImageButton* Play_Button = nullptr;
    skin::ImageButton* Pause_Button = nullptr;
    skin::ImageButton* Stop_Button = nullptr;
    QWidget* JD_WIDTH = nullptr;
    QWidget* JD_Button = nullptr;
    skin::ImageButton* snap_button = nullptr;
    skin::ImageButton* snot_button = nullptr;
    QMenu* snap_menu = nullptr;
    QAction* JpegItem = nullptr;
    QAction* BmpItem = nullptr;
    QAction* SelectOutputFolderItem = nullptr;
    QAction* OpenOutputFolderItem = nullptr;
    skin::ImageButton* EFFECT_BUTTON = nullptr;
    skin::ImageButton* Mute_button = nullptr;
    skin::ImageButton* SOUND_button = nullptr;
    QWidget* AUDIO_WIDTH = nullptr;
    QWidget* AUDIO_JD = nullptr;
    skin::ImageButton* ADD_TEXT_BUTTON = nullptr;
    skin::ImageButton* ADD_IMAGE_BUTTON = nullptr;
    skin::ImageButton* ADD_SIGN_BUTTON = nullptr;

    // Conversion run and the bottom bar.
    skin::ImageButton* RUN_Button = nullptr;
    skin::ImageButton* VynButton2 = nullptr;
    skin::ImageButton* VynButton3 = nullptr;
    skin::ImageButton* VynButton1 = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QTimer* Timer_close = nullptr;

    // "Video Info", opened from the menu and the rows' "More..." link.
    TINFO_form* INFO_form = nullptr;
    // "Preview All", made when first asked for.
    PreviewAllWindow* previewAllWindow() const { return previewAll_; }

    Preview* preview() const { return preview_; }
    ConversionRun* conversionRun() const { return run_; }

    // The list's handlers.
    void ADD_ButtonClick();
    void AddFolderClick();
    void DELETE_ButtonClick();
    void clear_buttonClick();
    void FileInformationClick();
    // The add shared by the dialog, the folder and dropped files: the files are read on the
    // prober's thread and listed as each is ready; the summary and the new current video come
    // when the last is in. Files given while an add is going on join it.
    void AddVideoFiles(const QStringList& names, AddWay way);
    // Files are being read for the list.
    bool Adding() const;
    // Updates the scroll range and redraws the list.
    void RepaintList();
    // The one place that enables what needs a listed video (Clear, Run) and what needs a
    // current one (Remove, Play, the effect and editor buttons and their menu items).
    void ShowListState();
    bool HasCurrentVideo() const;
    // Current scroll position of the list, 0 at the top.
    int ListScroll() const;

    // Help menu and bottom bar.
    void HelpContentClick();
    void SupportClick();
    void ProductInfoClick();
    void VynButton3Click();
    void VynButton1Click();
    void AboutClick();

    // The layers and effects to and from a watermark template file (JSON, as stampora-cli
    // reads it). A file that cannot be read or written is reported and changes nothing.
    // Save returns whether the file was written.
    bool SaveWatermarkClick();
    void LoadWatermarkClick();
    // Undo and redo of the watermark document (every change the editors and windows made).
    void UndoClick();
    void RedoClick();

    // A later start of the program asked for this window: restore, raise, activate.
    void BringToFront();
    // Files a later start of the program was given: added as dropped files are, once no
    // window of the program is modal (a run, an editor or a question keeps the list as it is).
    void AddFilesFromAnotherStart(const QStringList& names);
    // Later starts of the program (`guard` is this process's own) bring this window forward
    // and hand it their files.
    void ListenToLaterStarts(platform::SingleInstance& guard);

    // The "After Done" item checked, without telling it back (the run takes it too).
    void setAfterDone(int action);
    // Shows or hides the "Check Update" command, hidden as shipped.
    void setCheckUpdateShown(bool shown);

  signals:
    // "Option" / VynButton1 and "About": the options and about windows open on these.
    void optionsRequested();
    void aboutRequested();
    // "Check Update".
    void updateCheckRequested();
    // An "After Done" item chosen by the user (0..5); the run already has it.
    void afterDoneChosen(int action);
    // The window has accepted closing: the program ends (hidden in the tray, no
    // last-window-closed comes to end it).
    void closed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    PreviewAllWindow* previewAll_ = nullptr;
    void CreateMenu();
    void CreateControls();
    // Every control at its place for the window's size: the list grows in height, the
    // display in both ways, what lies below the display moves down; at the first size each
    // sits where CreateControls put it.
    void LayOut();
    void RememberSize() const;
    void FirstShow();
    void PaintBox1Paint();
    void PaintBox1MouseDown(const QPoint& pos);
    void PaintBox1MouseMove(const QPoint& pos);
    void PaintBox1MouseUp(const QPoint& pos, Qt::MouseButton button);
    void ShowInfoWindow();
    void StopPlayer();
    // Another video became current (or none): the player stops and the controls follow.
    void CurrentVideoChanged();
    void ShowUndoState();
    // A design with layers or effects that changed since it was last saved or loaded.
    bool WatermarkUnsaved() const;
    // The folder the watermark dialogs start in: the last one used, else the data folder.
    QString WatermarkFolder() const;
    void RememberWatermarkFolder(const QString& file);
    void OpenLink(const QString& target);

    void addPendingFiles();
    void FileProbed(const QString& path, const TList_item* item, bool threw, const QString& why);
    void AddFinished();

    struct Placed {
        QWidget* widget;
        QRect at;  // at the first size
    };
    std::vector<Placed> placed_;
    QImage background_;      // the window's, at its size
    QImage listBackground_;  // the list's part of it

    QStringList pendingFiles_;  // handed over by a later start while a window was modal
    bool firstShowDone_ = false;
    // The add going on: the files the prober reads, how each was given, what the summary
    // will tell.
    struct AddTallies {
        videolist::NameTally unrecognised;
        videolist::NameTally duplicates;
    };
    FileProber* prober_ = nullptr;
    QHash<QString, AddWay> pendingAdds_;
    AddTallies adding_;
    bool waitCursor_ = false;
    bool overMore_ = false;

    Preview* preview_ = nullptr;
    ConversionRun* run_ = nullptr;
    // The design as last saved or loaded (the empty start counts as saved).
    std::shared_ptr<const WatermarkSnapshot> savedWatermark_;
};
