// The main window: video list on the left, preview on the right, the run button. Every
// control of the window is created here at its place; the preview and the conversion run
// attach their behaviour to these controls (preview.h, conversion_run.h).
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "main/app_state.h"
#include "platform/dialogs.h"
#include "ui/skin/skin.h"

class Preview;
class ConversionRun;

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
    QAction* CloseItem = nullptr;
    QAction* RemoveItem = nullptr;
    QAction* ClearItem = nullptr;
    QAction* AddTextItem = nullptr;
    QAction* AddImageItem = nullptr;
    QAction* AddShapeItem = nullptr;
    QAction* OptionItem = nullptr;
    QActionGroup* AfterDoneGroup = nullptr;  // six radio items, data() = 0..5
    QAction* HelpContentItem = nullptr;
    QAction* SupportItem = nullptr;
    QAction* ProductInfoItem = nullptr;
    QAction* CheckUpdateItem = nullptr;
    QAction* AboutItem = nullptr;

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

    Preview* preview() const { return preview_; }
    ConversionRun* conversionRun() const { return run_; }

private:
    Preview* preview_ = nullptr;
    ConversionRun* run_ = nullptr;
};
