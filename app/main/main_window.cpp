// The main window: every control at its place, the menu, the video list's handlers, the
// first-show day counter, the help links, closing and the clean-up order.
#include "main/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QWheelEvent>
#include <utility>

#include "core/file_prober.h"
#include "layers/template.h"
#include "main/conversion_run.h"
#include "main/effect_window.h"
#include "main/info_window.h"
#include "main/main_log.h"
#include "main/preview.h"
#include "main/preview_all.h"
#include "main/video_list.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "ui/skin/artwork.h"

namespace {

// The size for which CreateControls gives its coordinates. It is also the minimum size, and LayOut
// measures the window's growth against it, so changing it means changing the coordinates too.
const QSize kFirstSize(837, 520);
const QString kWidthKey = QStringLiteral("MainWidth");
const QString kHeightKey = QStringLiteral("MainHeight");
const QString kMaximizedKey = QStringLiteral("MainMaximized");

// The menu owns the action it returns. Items made with `enabled` false need a video or an undo
// step; ShowListState and ShowUndoState switch them on later.
QAction* AddItem(QMenu* menu, const QString& text, bool enabled = true) {
    QAction* a = menu->addAction(text);
    a->setEnabled(enabled);
    return a;
}

}  // namespace

// Turns the stored choice into days: 0 is 1 day, 1 is 7 days, and whatever else the settings file
// holds, negative numbers included, is 30.
int UpdateIntervalDays(int intervalItem) {
    if (intervalItem == 0) return 1;
    if (intervalItem == 1) return 7;
    return 30;
}

// Counts the different days on which the program was started and goes back to 0 when the interval
// is reached. With an interval of 7 and a stored count of 6, a start on a new day writes 7 and
// then 0; a second start that day changes nothing.
void CountStartDay(const platform::IniFile& ini, const QDate& today, int intervalDays) {
    const QString& setup = platform::kSetupSection;
    const QString last =
        ini.readString(setup, QStringLiteral("Date"), QStringLiteral("2010-02-02"));
    int count = ini.readInteger(setup, QStringLiteral("Date_count"), 0);
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    // Only a difference from the stored day counts, not how many days lie between. Without a
    // stored date the default differs from today, so the first start counts as day one.
    if (day != last) {
        ++count;
        ini.writeInteger(setup, QStringLiteral("Date_count"), count);
        ini.writeString(setup, QStringLiteral("Date"), day);
    }
    // Tested outside the block above, so an interval the user has shortened also takes effect on a
    // day already counted.
    if (count >= intervalDays) ini.writeInteger(setup, QStringLiteral("Date_count"), 0);
}

// The order matters. The menu and controls must exist before LayOut places them, and both before
// Preview and ConversionRun, which work on them through the reference to this window. The settings
// file supplies size and snapshot format on the way.
TForm1::TForm1(AppState& state, platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), State(state), Dialogs(dialogs) {
    setWindowTitle(QStringLiteral("Tirel Stampora Pro"));
    setWindowIcon(skin::ProgramIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The first start opens at the size the controls are laid out for; later starts at the
    // size the window had when it was closed.
    setMinimumSize(kFirstSize);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // The flag lives in the shared state and makes list painting and adding return at once, so it
    // has to be cleared before the window can work.
    State.Closing = false;

    CreateMenu();
    CreateControls();
    {
        const platform::IniFile ini = platform::SetupIni(State.DataFolder);
        const QString& setup = platform::kSetupSection;
        // expandedTo takes the larger value in each direction, so a stored 800 x 900 opens as 837
        // x 900. Missing entries give the first size.
        resize(QSize(ini.readInteger(setup, kWidthKey, kFirstSize.width()),
                     ini.readInteger(setup, kHeightKey, kFirstSize.height()))
                   .expandedTo(kFirstSize));
        if (ini.readInteger(setup, kMaximizedKey, 0) != 0) setWindowState(Qt::WindowMaximized);
    }
    // A hidden widget gets its resize event only when it is shown, so the layout is done by hand
    // here. This also makes the background images before the first paint.
    LayOut();

    // The program-wide state the window starts with.
    State.CurrentIndex = -1;
    JD_WIDTH->resize(0, JD_WIDTH->height());

    // "JPEG" is the value when nothing is stored; a stored text other than "JPEG" ticks BMP.
    // Exactly one of the two items ends up checked.
    const bool jpeg = platform::SetupIni(State.DataFolder)
                          .readString(platform::kSetupSection, QStringLiteral("Snap"),
                                      QStringLiteral("JPEG")) == QStringLiteral("JPEG");
    JpegItem->setChecked(jpeg);
    BmpItem->setChecked(!jpeg);

    INFO_form = new TINFO_form(State, this);
    // The starting point for WatermarkUnsaved, which compares this snapshot with the one published
    // when the window closes.
    savedWatermark_ = State.Document.published();

    // Files are read through this object: `probed` delivers one result to FileProbed, and
    // `finished` lets AddFinished give the summary and choose the current video.
    prober_ = new FileProber(State.Media.decoder(), this);
    connect(prober_, &FileProber::probed, this, &TForm1::FileProbed);
    connect(prober_, &FileProber::finished, this, &TForm1::AddFinished);

    // Controls are created before the parts that attach behaviour to them.
    preview_ = new Preview(*this);
    run_ = new ConversionRun(*this);
    // Ticks the menu item for the action the run already holds. It needs run_, which setAfterDone
    // writes to, and the action group from CreateMenu.
    setAfterDone(run_->afterDone());
}

// Takes things apart in the reverse of their use: event filter, file reader, encoder, player, and
// last the videos. State outlives this window, so its parts must not keep a way back to it.
TForm1::~TForm1() {
    // From here on paint and mouse events of the list no longer reach eventFilter, which would
    // read the video list while it is being taken away.
    PaintBox1->removeEventFilter(this);
    delete prober_;  // its thread ends before the media library's parts
    // Normally closeEvent or AddFinished has done this already. The override cursor belongs to the
    // whole application and would stay if the window were destroyed in the middle of an add.
    if (waitCursor_) QApplication::restoreOverrideCursor();
    if (State.FFEncoder) {
        // The receiver is cleared before the stop, so that what the encoder reports while ending
        // is not delivered to a window being destroyed. The player below is treated the same way.
        State.FFEncoder->setEvents(nullptr, {});
        State.FFEncoder->stop(true);
    }
    if (State.FFPlayer) {
        State.FFPlayer->setEvents(nullptr, {});
        // The player's threads read the layers; they must be gone before the layers are.
        State.FFPlayer->stop(true);
    }
    // List and index change together: an index left behind would point into an empty list.
    State.VideoList.clear();
    State.CurrentIndex = -1;
}

// Builds the menu bar and connects the items this window handles itself. The lambdas read run_ and
// the buttons only when they are triggered, so those may be created later.
void TForm1::CreateMenu() {
    bsSkinMainMenuBar1 = new QMenuBar(this);
    bsSkinMainMenuBar1->setNativeMenuBar(false);
    // Without a layout the bar sizes itself to nothing; it keeps the skin's fixed strip.
    bsSkinMainMenuBar1->setFixedSize(837, 22);
    // This is only the starting width. LayOut widens the bar with the window and keeps its height
    // of 22.
    bsSkinMainMenuBar1->move(0, 0);
    bsSkinMainMenuBar1->setStyleSheet(skin::MenuBarStyle());

    QMenu* file = bsSkinMainMenuBar1->addMenu(QStringLiteral("&File"));
    AddFilesItem = AddItem(file, QStringLiteral("Add Files"));
    AddFolderItem = AddItem(file, QStringLiteral("Add Folder"));
    FileInformationItem = AddItem(file, QStringLiteral("File Information"), false);
    StartWatermarkingItem = AddItem(file, QStringLiteral("Start Watermarking"), false);
    file->addSeparator();
    SaveWatermarkItem = AddItem(file, QStringLiteral("Save Watermark..."));
    LoadWatermarkItem = AddItem(file, QStringLiteral("Load Watermark..."));
    file->addSeparator();
    CloseItem = AddItem(file, QStringLiteral("Close"));

    QMenu* edit = bsSkinMainMenuBar1->addMenu(QStringLiteral("&Edit"));
    RemoveItem = AddItem(edit, QStringLiteral("Remove"), false);
    ClearItem = AddItem(edit, QStringLiteral("Clear"), false);
    edit->addSeparator();
    AddTextItem = AddItem(edit, QStringLiteral("Add Text"), false);
    AddImageItem = AddItem(edit, QStringLiteral("Add Image"), false);
    AddShapeItem = AddItem(edit, QStringLiteral("Add Shape"), false);
    edit->addSeparator();
    UndoItem = AddItem(edit, QStringLiteral("Undo"), false);
    UndoItem->setShortcuts({QKeySequence::Undo});
    RedoItem = AddItem(edit, QStringLiteral("Redo"), false);
    RedoItem->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addSeparator();
    ScaleWithVideoItem = AddItem(edit, QStringLiteral("Scale the watermark with each video"));
    ScaleWithVideoItem->setCheckable(true);
    // Set before `toggled` is connected further down, so this first tick does not write the design
    // back into the document.
    ScaleWithVideoItem->setChecked(State.Document.design().ScaleWithVideo);
    PreviewAllItem = AddItem(edit, QStringLiteral("Preview All"), false);

    QMenu* tools = bsSkinMainMenuBar1->addMenu(QStringLiteral("&Tools"));
    OptionItem = AddItem(tools, QStringLiteral("Option"));
    QMenu* afterDone = tools->addMenu(QStringLiteral("After Done"));
    AfterDoneGroup = new QActionGroup(this);
    AfterDoneGroup->setExclusive(true);
    const QString afterDoneTexts[] = {QStringLiteral("No Actions"),
                                      QStringLiteral("Exit"),
                                      QStringLiteral("Open Destination Folder"),
                                      QStringLiteral("Exit and Open Destination Folder"),
                                      QStringLiteral("Restart Computer"),
                                      QStringLiteral("Shut Down")};
    for (int i = 0; i < 6; ++i) {
        QAction* a = afterDone->addAction(afterDoneTexts[i]);
        a->setCheckable(true);
        // The position in the list is the action's number, handed to run_ and matched in
        // setAfterDone. A new entry in the middle would shift the numbers after it.
        a->setData(i);
        AfterDoneGroup->addAction(a);
    }
    // `triggered` comes from the user's choice and not from setChecked, so setAfterDone can tick
    // an item without afterDoneChosen being emitted.
    connect(AfterDoneGroup, &QActionGroup::triggered, this, [this](QAction* a) {
        run_->setAfterDone(a->data().toInt());
        emit afterDoneChosen(a->data().toInt());
    });

    QMenu* help = bsSkinMainMenuBar1->addMenu(QStringLiteral("&Help"));
    HelpContentItem = AddItem(help, QStringLiteral("Help Content"));
    SupportItem = AddItem(help, QStringLiteral("Support"));
    ProductInfoItem = AddItem(help, QStringLiteral("Product Info"));
    CheckUpdateItem = AddItem(help, QStringLiteral("Check Update"));
    // Stays out of the menu until setCheckUpdateShown(true) is called.
    CheckUpdateItem->setVisible(false);
    AboutItem = AddItem(help, QStringLiteral("About"));

    AddFilesItem->setShortcut(QKeySequence::Open);
    RemoveItem->setShortcut(Qt::Key_Delete);
    SaveWatermarkItem->setShortcut(QKeySequence::Save);
    LoadWatermarkItem->setShortcut(Qt::CTRL | Qt::Key_L);
    HelpContentItem->setShortcut(Qt::Key_F1);
    // Space plays and pauses as the button showing would; it has no menu item.
    PlayPauseKey = new QAction(this);
    PlayPauseKey->setShortcut(Qt::Key_Space);
    addAction(PlayPauseKey);
    // isHidden tells whether the button itself was hidden, even while the whole window is not
    // visible. click() does nothing on a disabled button, so Space has no effect while Play is
    // disabled for want of a video.
    connect(PlayPauseKey, &QAction::triggered, this,
            [this] { (Pause_Button->isHidden() ? Play_Button : Pause_Button)->click(); });
    // The keys work while this window is the active one, not while an editor or a dialog is.
    for (QAction* a : {AddFilesItem, RemoveItem, SaveWatermarkItem, LoadWatermarkItem,
                       HelpContentItem, UndoItem, RedoItem, PlayPauseKey})
        a->setShortcutContext(Qt::WindowShortcut);

    connect(AddFilesItem, &QAction::triggered, this, &TForm1::ADD_ButtonClick);
    connect(AddFolderItem, &QAction::triggered, this, &TForm1::AddFolderClick);
    connect(FileInformationItem, &QAction::triggered, this, &TForm1::FileInformationClick);
    connect(CloseItem, &QAction::triggered, this, &QWidget::close);
    connect(RemoveItem, &QAction::triggered, this, &TForm1::DELETE_ButtonClick);
    connect(ClearItem, &QAction::triggered, this, &TForm1::clear_buttonClick);
    connect(OptionItem, &QAction::triggered, this, &TForm1::VynButton1Click);
    connect(HelpContentItem, &QAction::triggered, this, &TForm1::HelpContentClick);
    connect(SupportItem, &QAction::triggered, this, &TForm1::SupportClick);
    connect(ProductInfoItem, &QAction::triggered, this, &TForm1::ProductInfoClick);
    connect(AboutItem, &QAction::triggered, this, &TForm1::AboutClick);
    connect(CheckUpdateItem, &QAction::triggered, this, &TForm1::updateCheckRequested);
    connect(SaveWatermarkItem, &QAction::triggered, this, &TForm1::SaveWatermarkClick);
    connect(LoadWatermarkItem, &QAction::triggered, this, &TForm1::LoadWatermarkClick);
    connect(UndoItem, &QAction::triggered, this, &TForm1::UndoClick);
    connect(RedoItem, &QAction::triggered, this, &TForm1::RedoClick);
    connect(&State.Document, &WatermarkDocument::undoStateChanged, this, &TForm1::ShowUndoState);
    connect(PreviewAllItem, &QAction::triggered, this, [this] {
        // Made the first time it is asked for and then kept. Later calls bring the same window
        // forward and have it show the videos again.
        if (!previewAll_) previewAll_ = new PreviewAllWindow(State, this);
        previewAll_->show();
        previewAll_->raise();
        previewAll_->showAll();
    });
    connect(ScaleWithVideoItem, &QAction::toggled, this, [this](bool on) {
        // Works on a copy of the whole design, so the other values in it are written back
        // unchanged.
        DesignFrame design = State.Document.design();
        design.ScaleWithVideo = on;
        State.Document.setDesign(design);
    });
    // A loaded watermark brings its own switch.
    connect(&State.Document, &WatermarkDocument::changed, this, [this] {
        // Without the blocker, ticking the item would emit `toggled`, which writes the design into
        // the document again from inside its own change signal.
        const QSignalBlocker quiet(ScaleWithVideoItem);
        ScaleWithVideoItem->setChecked(State.Document.design().ScaleWithVideo);
    });
}

// ---------------------------------------------------------------------------------------
// Watermark files: the template stampora-cli reads, so a watermark made here can be burnt
// from a script and the other way round.

namespace {
// Pairs of description and pattern, separated by bars. The 1 passed to openFiles when loading goes
// with this list.
const QString kWatermarkFilter = QStringLiteral("Watermark *.json|*.json|All Files *.*|*.*");
const QString kWatermarkDirKey = QStringLiteral("WatermarkDIR");
}  // namespace

// The folder last used, as long as it is still there; after it has been deleted or renamed, the
// data folder takes its place.
QString TForm1::WatermarkFolder() const {
    const QString folder = platform::SetupIni(State.DataFolder)
                               .readString(platform::kSetupSection, kWatermarkDirKey, QString());
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : State.DataFolder;
}

// Called once a file has been written or read successfully, so a failed attempt does not change
// where the next dialog opens.
void TForm1::RememberWatermarkFolder(const QString& file) {
    platform::SetupIni(State.DataFolder)
        .writeString(platform::kSetupSection, kWatermarkDirKey, QFileInfo(file).absolutePath());
}

// Returns true only when the file has been written. closeEvent relies on this: false, from a
// cancelled dialog or a failed write, keeps the program open.
bool TForm1::SaveWatermarkClick() {
    QString path = Dialogs.saveFile(this, QStringLiteral("Save Watermark"), kWatermarkFilter,
                                    WatermarkFolder() + QStringLiteral("/Watermark.json"));
    if (path.isEmpty()) return false;
    // "Logo" becomes "Logo.json", while "Logo.txt" keeps the user's own ending. A name such as
    // "Logo.v2" counts as having a suffix and is left alone.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".json");
    QString error;
    if (!SaveWatermarkTemplate(path, State.Document.layers(), State.Document.effects(), &error,
                               State.Document.design())) {
        Dialogs.message(this, QStringLiteral("The watermark has not been saved.\n") + error,
                        QStringLiteral("Tips"), platform::MsgButtons::Ok,
                        platform::MsgIcon::Warning);
        return false;
    }
    RememberWatermarkFolder(path);
    // Marks the present state as saved, so closing without a further change asks nothing.
    savedWatermark_ = State.Document.published();
    return true;
}

// Everything is read into local variables first and handed to the document only after the whole
// load has succeeded. Missing pictures do not count as a failure and are reported at the end.
void TForm1::LoadWatermarkClick() {
    const QStringList names =
        Dialogs.openFiles(this, QStringLiteral("Load Watermark"), kWatermarkFilter, 1, false);
    if (names.isEmpty()) return;
    TLayerList layers;
    EffectSettings effects;
    DesignFrame design;
    QString error;
    QStringList missing;
    // Read whole first: a file that cannot be read leaves the watermark as it was.
    if (!LoadWatermarkTemplate(names.first(), layers, effects, &error, &design, &missing)) {
        Dialogs.message(this, QStringLiteral("The watermark could not be loaded.\n") + error,
                        QStringLiteral("Tips"), platform::MsgButtons::Ok,
                        platform::MsgIcon::Warning);
        return;
    }
    RememberWatermarkFolder(names.first());
    State.Document.replaceAll(std::move(layers), effects);
    State.Document.setDesign(design);
    // Taken after both changes to the document. Taken earlier, the snapshot would be out of date
    // after setDesign, and a watermark just loaded could count as unsaved.
    savedWatermark_ = State.Document.published();
    // The rest of the design is there; the layers of pictures that are gone keep their file
    // names, so a later save writes them as they were.
    if (!missing.isEmpty()) {
        QStringList shown;
        for (const QString& file : missing) shown << QDir::toNativeSeparators(file);
        qCWarning(lcMain).noquote() << "Watermark loaded without its pictures:" << shown.join(", ");
        Dialogs.message(this,
                        QStringLiteral("The watermark was loaded, but these pictures are missing "
                                       "(their layers are kept and show nothing):\n") +
                            shown.join('\n'),
                        QStringLiteral("Tips"), platform::MsgButtons::Ok,
                        platform::MsgIcon::Warning);
    }
}

void TForm1::UndoClick() { State.Document.undo(); }

void TForm1::RedoClick() { State.Document.redo(); }

// Runs at each undoStateChanged of the document. The texts fall back to the bare word when there
// is no step, so an old step's name does not linger on a disabled item.
void TForm1::ShowUndoState() {
    const WatermarkDocument& doc = State.Document;
    UndoItem->setEnabled(doc.canUndo());
    RedoItem->setEnabled(doc.canRedo());
    // The step's name tells what is taken back: "Undo Move", "Redo Delete".
    UndoItem->setText(doc.canUndo() ? QStringLiteral("Undo ") + doc.undoText()
                                    : QStringLiteral("Undo"));
    RedoItem->setText(doc.canRedo() ? QStringLiteral("Redo ") + doc.redoText()
                                    : QStringLiteral("Redo"));
}

void TForm1::CreateControls() {
    using skin::Glyph;
    using skin::ImageButton;
    // Besides setting the geometry, this records it in placed_, from which LayOut works. A control
    // positioned without it would stay put when the window is resized.
    const auto place = [this](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(x, y, width, height);
        placed_.push_back({w, w->geometry()});
    };

    // Video list.
    ADD_Button = new ImageButton(Glyph::Add, QStringLiteral("Add Video"), this, true);
    place(ADD_Button, 0, 24, 150, 58);
    DELETE_Button = new ImageButton(Glyph::Remove, QStringLiteral("Remove"), this);
    place(DELETE_Button, 152, 24, 136, 58);
    DELETE_Button->setEnabled(false);
    clear_button = new ImageButton(Glyph::Clear, QStringLiteral("Clear"), this);
    place(clear_button, 290, 24, 145, 58);
    clear_button->setEnabled(false);
    for (ImageButton* b : {ADD_Button, DELETE_Button, clear_button}) b->setToolbarStyle(true);

    PaintBox1 = new QWidget(this);
    // The list has no paint code of its own: the event filter draws it and handles its mouse.
    // Mouse tracking delivers moves without a pressed button, which the hand cursor over the link
    // needs.
    place(PaintBox1, 1, 81, 434, 408);
    PaintBox1->setAttribute(Qt::WA_OpaquePaintEvent);
    PaintBox1->setMouseTracking(true);
    PaintBox1->installEventFilter(this);

    // Lies over the right edge of the list and starts hidden with an empty range. RepaintList sets
    // range, page and visibility from the number of videos; moving it repaints the list.
    ScrollBox1 = new QScrollBar(Qt::Vertical, this);
    place(ScrollBox1, 417, 83, 17, 408);
    ScrollBox1->setTracking(true);
    ScrollBox1->setRange(0, 0);
    ScrollBox1->setPageStep(videolist::kViewHeight);
    ScrollBox1->setSingleStep(27);
    ScrollBox1->setStyleSheet(skin::ScrollBarStyle());
    ScrollBox1->hide();
    connect(ScrollBox1, &QScrollBar::valueChanged, PaintBox1, qOverload<>(&QWidget::update));

    PopupMenu1 = new QMenu(this);
    PreviewItem = PopupMenu1->addAction(QStringLiteral("Preview"));
    PopupMenu1->addSeparator();
    PopupAddTextItem = PopupMenu1->addAction(QStringLiteral("Add Text"));
    PopupAddImageItem = PopupMenu1->addAction(QStringLiteral("Add Image"));
    PopupAddShapeItem = PopupMenu1->addAction(QStringLiteral("Add Shape"));
    ConvertToItem = PopupMenu1->addAction(QStringLiteral("Convert to..."));

    // Preview.
    Display = new QWidget(this);
    // LayOut lets this area take up all the window's growth and uses its top plus the height of
    // 300 given here as the line below which controls move down.
    place(Display, 436, 47, 400, 300);
    Display->setAutoFillBackground(true);
    QPalette black = Display->palette();
    black.setColor(QPalette::Window, Qt::black);
    Display->setPalette(black);
    Display->hide();

    Play_Button = new ImageButton(Glyph::Play, QString(), this);
    Play_Button->setToolTip(QStringLiteral("Play"));
    place(Play_Button, 448, 377, 25, 25);
    Play_Button->setEnabled(false);
    Pause_Button = new ImageButton(Glyph::Pause, QString(), this);
    Pause_Button->setToolTip(QStringLiteral("Pause"));
    // Lies exactly on Play_Button, so one of the two has to be hidden. The Space key tells from
    // Pause's hidden state which of them to click.
    place(Pause_Button, 448, 377, 25, 25);
    Pause_Button->hide();
    Stop_Button = new ImageButton(Glyph::Stop, QString(), this);
    Stop_Button->setToolTip(QStringLiteral("Stop"));
    place(Stop_Button, 481, 377, 25, 25);
    Stop_Button->setEnabled(false);

    JD_WIDTH = new skin::SliderPart(skin::SliderPart::PositionBar, this);
    // The x values here are starting places only. LayOut keeps the current x of these parts and
    // shifts them just downwards.
    place(JD_WIDTH, 446, 357, 89, 14);
    JD_Button = new skin::SliderPart(skin::SliderPart::PositionKnob, this);
    place(JD_Button, 445, 357, 13, 14);

    snap_button = new ImageButton(Glyph::Snapshot, QString(), this);
    snap_button->setToolTip(QStringLiteral("Take a snapshot"));
    place(snap_button, 528, 377, 21, 25);
    snap_button->setEnabled(false);
    snot_button = new ImageButton(Glyph::MenuArrow, QString(), this);
    snot_button->setToolTip(QStringLiteral("Snapshot format and folder"));
    place(snot_button, 550, 377, 13, 25);
    snap_menu = new QMenu(this);
    JpegItem = snap_menu->addAction(QStringLiteral("JPEG"));
    JpegItem->setCheckable(true);
    BmpItem = snap_menu->addAction(QStringLiteral("BMP"));
    BmpItem->setCheckable(true);
    SelectOutputFolderItem = snap_menu->addAction(QStringLiteral("Select output folder"));
    OpenOutputFolderItem = snap_menu->addAction(QStringLiteral("Open output folder"));

    EFFECT_BUTTON = new ImageButton(Glyph::Effect, QString(), this);
    EFFECT_BUTTON->setToolTip(QStringLiteral("Effects"));
    place(EFFECT_BUTTON, 585, 377, 25, 25);
    EFFECT_BUTTON->setEnabled(false);

    Mute_button = new ImageButton(Glyph::Mute, QString(), this);
    Mute_button->setToolTip(QStringLiteral("Sound on"));
    place(Mute_button, 742, 377, 25, 25);
    SOUND_button = new ImageButton(Glyph::Sound, QString(), this);
    SOUND_button->setToolTip(QStringLiteral("Mute"));
    place(SOUND_button, 742, 377, 25, 25);
    // Both sound buttons have the same place and neither is hidden here, so the stacking order
    // decides that this one is seen.
    SOUND_button->raise();

    AUDIO_WIDTH = new skin::SliderPart(skin::SliderPart::VolumeBar, this);
    place(AUDIO_WIDTH, 772, 384, 45, 10);
    AUDIO_JD = new skin::SliderPart(skin::SliderPart::VolumeKnob, this);
    place(AUDIO_JD, 812, 383, 10, 10);

    ADD_TEXT_BUTTON = new ImageButton(Glyph::Text, QStringLiteral("Text"), this);
    place(ADD_TEXT_BUTTON, 449, 425, 87, 33);
    ADD_IMAGE_BUTTON = new ImageButton(Glyph::Image, QStringLiteral("Image"), this);
    place(ADD_IMAGE_BUTTON, 545, 425, 87, 33);
    ADD_SIGN_BUTTON = new ImageButton(Glyph::Shape, QStringLiteral("Shape"), this);
    place(ADD_SIGN_BUTTON, 641, 425, 87, 33);
    for (ImageButton* b : {ADD_TEXT_BUTTON, ADD_IMAGE_BUTTON, ADD_SIGN_BUTTON})
        b->setEnabled(false);

    // Conversion run and the bottom bar.
    RUN_Button = new ImageButton(Glyph::Run, QStringLiteral("Run"), this, true);
    place(RUN_Button, 745, 433, 82, 82);
    RUN_Button->setEnabled(false);
    VynButton2 = new ImageButton(Glyph::Folder, QStringLiteral("Output Folder"), this);
    place(VynButton2, 0, 492, 162, 28);
    VynButton3 = new ImageButton(Glyph::Web, QStringLiteral("Latest Version"), this);
    place(VynButton3, 164, 492, 163, 28);
    VynButton1 = new ImageButton(Glyph::Options, QStringLiteral("Options"), this);
    place(VynButton1, 329, 492, 106, 28);
    for (ImageButton* b : {VynButton2, VynButton3, VynButton1}) b->setToolbarStyle(true);

    // The tray icon and the timer are only made here: the icon is not shown and the timer not
    // started.
    TrayIcon1 = new QSystemTrayIcon(skin::ProgramIcon(), this);
    TrayIcon1->setToolTip(QStringLiteral("Stampora Pro"));
    Timer_close = new QTimer(this);
    Timer_close->setInterval(1000);

    connect(ADD_Button, &QAbstractButton::clicked, this, &TForm1::ADD_ButtonClick);
    connect(DELETE_Button, &QAbstractButton::clicked, this, &TForm1::DELETE_ButtonClick);
    connect(clear_button, &QAbstractButton::clicked, this, &TForm1::clear_buttonClick);
    connect(VynButton3, &QAbstractButton::clicked, this, &TForm1::VynButton3Click);
    connect(VynButton1, &QAbstractButton::clicked, this, &TForm1::VynButton1Click);
}

// ---------------------------------------------------------------------------------------
// Showing, closing, bringing to the front.

void TForm1::paintEvent(QPaintEvent*) {
    // Draws the picture LayOut has prepared, so painting does not build the background anew each
    // time.
    QPainter p(this);
    p.drawImage(0, 0, background_);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

// Places everything from the recorded first geometry plus the growth. At 1037 x 620 the growth is
// 200 and 100: the preview becomes 600 x 400, the list 508 high, and the Play button moves from y
// 377 to 477. The buttons above the list stay.
void TForm1::LayOut() {
    const QSize size = this->size().expandedTo(kFirstSize);
    const int dw = size.width() - kFirstSize.width();
    const int dh = size.height() - kFirstSize.height();
    bsSkinMainMenuBar1->setFixedSize(size.width(), bsSkinMainMenuBar1->height());
    // p.at is the place at the first size, not the current one, so repeated resizing does not add
    // up shifts.
    for (const Placed& p : placed_) {
        if (p.widget == Display) {
            p.widget->setGeometry(p.at.adjusted(0, 0, dw, dh));
        } else if (p.widget == PaintBox1 || p.widget == ScrollBox1) {
            p.widget->setGeometry(p.at.adjusted(0, 0, 0, dh));
        } else if (p.at.top() > Display->y() + 300) {
            // Only down: the preview slides its knobs and bars sideways itself.
            p.widget->move(p.widget->x(), p.at.y() + dh);
        }
    }
    // The images are rebuilt only for a new size. This has to follow the loop, because the list's
    // part of the background is cut at the height PaintBox1 has just been given.
    if (background_.size() != size) {
        background_ = skin::MainBackground(size);
        listBackground_ = background_.copy(0, 82, 434, PaintBox1->height())
                              .scaled(videolist::kViewWidth, PaintBox1->height());
    }
    RepaintList();
    update();
}

void TForm1::RememberSize() const {
    const platform::IniFile ini = platform::SetupIni(State.DataFolder);
    const QString& setup = platform::kSetupSection;
    // While the window is maximized or full screen, its own size is that of the screen. The normal
    // geometry is stored instead, so the next start has a sensible size to restore to; an invalid
    // one leaves the stored values alone.
    const QSize normal = isMaximized() || isFullScreen() ? normalGeometry().size() : size();
    if (normal.isValid()) {
        ini.writeInteger(setup, kWidthKey, normal.width());
        ini.writeInteger(setup, kHeightKey, normal.height());
    }
    ini.writeInteger(setup, kMaximizedKey, isMaximized() ? 1 : 0);
}

// A show event can come again, for instance after hiding, so the flag keeps the day counter to one
// run per window. Centring is skipped for a maximized window, which already fills its place.
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!isMaximized()) skin::CentreOnScreen(this);
    if (!firstShowDone_) {
        firstShowDone_ = true;
        // Pending messages run first: the counter is read once the window is up.
        QMetaObject::invokeMethod(this, &TForm1::FirstShow, Qt::QueuedConnection);
    }
}

// The default of 1 means 7 days, the second choice of UpdateIntervalDays.
void TForm1::FirstShow() {
    const platform::IniFile ini = platform::SetupIni(State.DataFolder);
    // The options window shows "Autoupdata" in its interval box.
    const int interval = UpdateIntervalDays(
        ini.readInteger(platform::kSetupSection, QStringLiteral("Autoupdata"), 1));
    CountStartDay(ini, QDate::currentDate(), interval);
}

// A design with no layers and an effect sum of 0 is not worth asking about. Otherwise the
// snapshots are compared as pointers: what counts is whether the document still publishes the one
// noted at start, save or load.
bool TForm1::WatermarkUnsaved() const {
    const std::shared_ptr<const WatermarkSnapshot> now = State.Document.published();
    if (now->Layers.empty() && now->Effects.Sum() == 0) return false;
    return now != savedWatermark_;
}

void TForm1::closeEvent(QCloseEvent* event) {
    // With Closing already set, the window closes without a question.
    if (!State.Closing && WatermarkUnsaved()) {
        const auto answer =
            Dialogs.message(this, QStringLiteral("Save the watermark?"), QStringLiteral("Tips"),
                            platform::MsgButtons::YesNoCancel, platform::MsgIcon::Question);
        // A save the user called off, or one that failed, keeps the program and the design.
        if (answer == platform::MsgResult::Cancel ||
            (answer == platform::MsgResult::Yes && !SaveWatermarkClick())) {
            event->ignore();
            return;
        }
    }
    // Set before the reader is cancelled, so that a late AddFinished ends before its message boxes
    // and no new add can begin.
    State.Closing = true;
    RememberSize();
    prober_->cancel();
    // Clears the flag and restores in one step. AddFinished and the destructor test the same flag,
    // so the cursor is restored once for the one time it was set.
    if (std::exchange(waitCursor_, false)) QApplication::restoreOverrideCursor();
    event->accept();
    emit closed();
}

void TForm1::BringToFront() {
    if (isHidden()) show();
    if (isMinimized()) showNormal();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
}

// Names are collected first and added when possible: a second start may come while a dialog is
// open, and several may come before it closes.
void TForm1::AddFilesFromAnotherStart(const QStringList& names) {
    pendingFiles_ += names;
    addPendingFiles();
}

void TForm1::addPendingFiles() {
    // Several starts during one dialog each leave a connection to its end. The first call takes
    // all the names, and the others find the list empty and stop here.
    if (pendingFiles_.isEmpty()) return;
    // After this dialog another may still be open beneath it. The next call then finds that one
    // and waits again.
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        // A dialog hides before it reports its end, so the next try sees the window below it.
        connect(modal, &QDialog::finished, this, &TForm1::addPendingFiles,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    // The waiting names are emptied before the add begins, so a call arriving meanwhile cannot add
    // them twice.
    AddVideoFiles(std::exchange(pendingFiles_, {}), AddWay::Drop);
}

void TForm1::ListenToLaterStarts(platform::SingleInstance& guard) {
    connect(&guard, &platform::SingleInstance::activateRequested, this, &TForm1::BringToFront);
    connect(&guard, &platform::SingleInstance::filesRequested, this,
            &TForm1::AddFilesFromAnotherStart);
}

// ---------------------------------------------------------------------------------------
// Help and web links.

void TForm1::OpenLink(const QString& target) { platform::ShellOpen(target); }

void TForm1::HelpContentClick() {
    const QString help = State.ProgramFolder + QStringLiteral("Help.html");
    // The message appears both when the file is not there and when the system does not open it;
    // the second test runs only if the first finds a file.
    if (!QFileInfo(help).isFile() || !platform::ShellOpen(help))
        Dialogs.message(this, QStringLiteral("Can not open the help file:\r") + help,
                        QStringLiteral("Tips"));
}

void TForm1::SupportClick() {
    OpenLink(platform::SupportMailUrl(platform::SetupIni(State.DataFolder)));
}

void TForm1::ProductInfoClick() {
    OpenLink(platform::ProductPageUrl(platform::SetupIni(State.DataFolder)));
}

void TForm1::VynButton3Click() {
    OpenLink(platform::LatestVersionPageUrl(platform::SetupIni(State.DataFolder)));
}

void TForm1::VynButton1Click() {
    // The options window attaches itself here once it exists (see optionsRequested).
    emit optionsRequested();
}

void TForm1::AboutClick() { emit aboutRequested(); }

// Sets menu and run together from code. setChecked does not emit `triggered`, so the menu's
// handler does not run and afterDoneChosen is not sent.
void TForm1::setAfterDone(int action) {
    for (QAction* a : AfterDoneGroup->actions()) a->setChecked(a->data().toInt() == action);
    run_->setAfterDone(action);
}

void TForm1::setCheckUpdateShown(bool shown) { CheckUpdateItem->setVisible(shown); }

// ---------------------------------------------------------------------------------------
// The video list.

void TForm1::StopPlayer() {
    if (State.FFPlayer) State.FFPlayer->stop(false);
}

int TForm1::ListScroll() const { return ScrollBox1->value(); }

// To be called after a change in the number of videos or the list's height. Setting the range also
// pulls the scroll position back inside it, so after removing rows the view does not stand beyond
// the end.
void TForm1::RepaintList() {
    const int n = int(State.VideoList.size());
    const int view = PaintBox1->height();
    const bool shown = videolist::ScrollBarShown(n, view);
    ScrollBox1->setRange(0, videolist::MaxScroll(n, view));
    ScrollBox1->setPageStep(view);
    ScrollBox1->setVisible(shown);
    ScrollBox1->raise();
    PaintBox1->update();
}

// Called by eventFilter while PaintBox1's paint event is being handled, the only time Qt lets a
// painter work on that widget.
void TForm1::PaintBox1Paint() {
    if (State.Closing) return;
    videolist::RowArt art;
    art.row = skin::ListRow(false);
    art.highlightedRow = skin::ListRow(true);
    art.shadow = skin::ListShadow();
    art.background = listBackground_;
    const QImage view =
        videolist::PaintList(State.VideoList, ListScroll(), art, PaintBox1->height());
    QPainter p(PaintBox1);
    p.drawImage(0, 0, view);
}

// Positions on the widget become positions in the whole list by adding the scroll offset: a press
// at y 10 with the list scrolled by 54 is tested at 64.
void TForm1::PaintBox1MouseDown(const QPoint& pos) {
    const int n = int(State.VideoList.size());
    const int y = pos.y() + ListScroll();
    // A press below the last row hits nothing and keeps the current video.
    const int hit = videolist::RowAt(y, n);
    const int row = hit >= 0 ? hit : State.CurrentIndex;
    // A press without a move before it (a touch screen, a window just raised) still finds
    // the link.
    overMore_ = videolist::OverMoreLink(pos.x(), y, n);
    if (ScrollBox1->isVisible() && ScrollBox1->isEnabled()) ScrollBox1->setFocus();
    // Going on for the same row would stop the player, since CurrentVideoChanged does so. A click
    // on the video now playing leaves it running.
    if (row == State.CurrentIndex) return;
    State.CurrentIndex = row;
    // Highlighted has to agree with CurrentIndex: one row is marked and the others are cleared in
    // the same pass.
    for (int i = 0; i < n; ++i) State.VideoList[size_t(i)]->Highlighted = i == row;
    CurrentVideoChanged();
}

void TForm1::PaintBox1MouseMove(const QPoint& pos) {
    const int n = int(State.VideoList.size());
    const int y = pos.y() + ListScroll();
    overMore_ = videolist::OverMoreLink(pos.x(), y, n);
    PaintBox1->setCursor(overMore_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The press before it has already made the row under the mouse current, so both the info window
// and the menu refer to the row clicked.
void TForm1::PaintBox1MouseUp(const QPoint& pos, Qt::MouseButton button) {
    const int n = int(State.VideoList.size());
    const int y = pos.y() + ListScroll();
    if (State.CurrentIndex != -1 && overMore_) ShowInfoWindow();
    if (button == Qt::RightButton && videolist::RowAt(y, n) >= 0) {
        // "Preview" while the video is not playing already; the others as their buttons.
        PreviewItem->setEnabled(!preview_->Playing());
        for (QAction* a : {PopupAddTextItem, PopupAddImageItem, PopupAddShapeItem})
            a->setEnabled(HasCurrentVideo());
        ConvertToItem->setEnabled(!State.VideoList.empty());
        PopupMenu1->popup(PaintBox1->mapToGlobal(pos));
    }
}

// Returning true ends the event here, so PaintBox1 itself sees neither paint nor mouse events.
// Leave only resets the link and cursor and is then passed on.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PaintBox1) {
        switch (event->type()) {
            case QEvent::Paint:
                PaintBox1Paint();
                return true;
            case QEvent::MouseButtonPress:
            // Qt sends a double click in place of the second press, so without this case every
            // other quick click would be lost.
            case QEvent::MouseButtonDblClick:
                PaintBox1MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
                return true;
            case QEvent::MouseMove:
                PaintBox1MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
                return true;
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(event);
                PaintBox1MouseUp(m->position().toPoint(), m->button());
                return true;
            }
            case QEvent::Leave:
                overMore_ = false;
                PaintBox1->unsetCursor();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A purely horizontal movement has a vertical part of 0 and does not scroll the list. setValue
    // keeps the sum within the scroll bar's range.
    if (delta != 0) {
        ScrollBox1->setValue(ScrollBox1->value() + videolist::WheelScroll(delta));
        RepaintList();
    }
    QWidget::wheelEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Accepts whatever carries addresses; dropEvent then picks out the local files.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) names << url.toLocalFile();
    event->acceptProposedAction();
    // The drop is finished before the files are probed, so the file manager is not held.
    if (!names.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, names] { AddVideoFiles(names, AddWay::Drop); }, Qt::QueuedConnection);
}

void TForm1::ADD_ButtonClick() {
    const QStringList names =
        Dialogs.openFiles(this, QStringLiteral("Add Files"), videolist::VideoFileFilter(),
                          videolist::VideoFilterIndex(), true);
    if (names.isEmpty()) return;
    AddVideoFiles(names, AddWay::Dialog);
}

void TForm1::AddFolderClick() {
    QString folder = Dialogs.folder(this, QStringLiteral("Please Select Folder..."), QString());
    if (folder.isEmpty()) return;
    // The slash is needed because the names below are made by simple joining: "/videos" and
    // "a.mp4" must give "/videos/a.mp4".
    if (!folder.endsWith('/')) folder += '/';
    QStringList names;
    const QDir dir(folder);
    // Lists the files of this one folder, sorted by name, without going into subfolders. Hidden
    // files are asked for as well, but the loop drops names that begin with a dot.
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& e : entries) {
        if (e.startsWith('.')) continue;
        names << folder + e;
    }
    AddVideoFiles(names, AddWay::Folder);
}

void TForm1::AddVideoFiles(const QStringList& names, AddWay way) {
    if (State.Closing) return;
    // Files asked while others are still read join that add: one summary at its end.
    QStringList asked;
    for (const QString& name : names) {
        // Names still being read count as listed too. The comparison is of the exact path text, so
        // the same file reached by another spelling is not noticed.
        const bool listed = pendingAdds_.contains(name) ||
                            std::any_of(State.VideoList.begin(), State.VideoList.end(),
                                        [&](const auto& item) { return item->SourcePath == name; });
        if (listed || asked.contains(name)) {
            adding_.duplicates.add(name);
            continue;
        }
        // Only a folder is filtered by file ending. Files the user chose or dropped are read
        // whatever their name.
        if (way == AddWay::Folder && !videolist::ExtensionAccepted(name)) {
            qCInfo(lcMain).noquote() << "Not listed:" << name << "- not a video file name";
            adding_.unrecognised.add(name);
            continue;
        }
        asked << name;
        pendingAdds_.insert(name, way);
    }
    // Override cursors pile up in Qt, and each needs its own restore. The flag sets just one,
    // however many adds overlap.
    if (!waitCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
    ShowListState();
    if (asked.isEmpty()) {
        // With nothing to read, no `finished` will follow from this call, so the summary is given
        // at once. If an earlier add is still running, its end reports these tallies too.
        if (prober_->pending() == 0) AddFinished();
        return;
    }
    prober_->probe(asked);
}

void TForm1::FileProbed(const QString& path, const TList_item* item, bool threw,
                        const QString& why) {
    // Taking the entry out ends the wait for this path, so a file that failed can be tried again
    // later without counting as a duplicate.
    const AddWay way = pendingAdds_.take(path);
    if (item) {
        // The list keeps a copy of its own. The new row is not yet current or highlighted; that
        // waits for AddFinished.
        State.VideoList.push_back(std::make_unique<TList_item>(*item));
        RepaintList();
        return;
    }
    qCWarning(lcMain).noquote() << "Not listed:" << path << "-" << why;
    if (threw && way == AddWay::Folder) {
        // A file the decoder fails on outright, met while reading a folder, is only beeped.
        Dialogs.beep();
    } else {
        adding_.unrecognised.add(path);
    }
}

void TForm1::AddFinished() {
    if (std::exchange(waitCursor_, false)) QApplication::restoreOverrideCursor();
    // The tallies are emptied before the message boxes open, so names arriving while a box is up
    // are counted for the next summary.
    const AddTallies tallies = std::exchange(adding_, {});
    if (State.Closing) return;
    if (tallies.unrecognised.count() > 0)
        Dialogs.message(this, videolist::UnrecognisedMessage(tallies.unrecognised),
                        QStringLiteral("Tips"));
    if (tallies.duplicates.count() > 0)
        Dialogs.message(this, videolist::DuplicateMessage(tallies.duplicates),
                        QStringLiteral("Tips"));

    if (State.VideoList.empty()) {
        ShowListState();
        return;
    }
    for (auto& item : State.VideoList) item->Highlighted = false;
    State.VideoList.back()->Highlighted = true;
    // The last video becomes current after an add, even when the add brought only duplicates.
    State.CurrentIndex = int(State.VideoList.size()) - 1;
    CurrentVideoChanged();
}

bool TForm1::Adding() const { return prober_->pending() > 0; }

// The index stays where it is, so the video after the removed one becomes current. Only at the end
// does it step back: removing index 2 of three leaves two videos, and 2 becomes 1. An emptied list
// gives -1.
void TForm1::DELETE_ButtonClick() {
    if (State.CurrentIndex < 0 || State.CurrentIndex >= int(State.VideoList.size())) return;
    State.VideoList.erase(State.VideoList.begin() + State.CurrentIndex);
    if (!State.VideoList.empty()) {
        if (State.CurrentIndex >= int(State.VideoList.size())) --State.CurrentIndex;
        for (int i = 0; i < int(State.VideoList.size()); ++i)
            State.VideoList[size_t(i)]->Highlighted = i == State.CurrentIndex;
    } else {
        State.CurrentIndex = -1;
    }
    CurrentVideoChanged();
}

void TForm1::clear_buttonClick() {
    State.VideoList.clear();
    State.CurrentIndex = -1;
    CurrentVideoChanged();
}

bool TForm1::HasCurrentVideo() const {
    return State.CurrentIndex >= 0 && State.CurrentIndex < int(State.VideoList.size());
}

// Call this after list, index and highlight agree. It adjusts the scroll bar, stops the player,
// puts the preview into its stopped state and then switches the buttons to match.
void TForm1::CurrentVideoChanged() {
    RepaintList();
    // What played belongs to the video that was current.
    StopPlayer();
    preview_->ShowStopped();
    ShowListState();
}

void TForm1::ShowListState() {
    // A run takes the list as it is: none starts while files are still being read.
    const bool listed = !State.VideoList.empty() && !Adding();
    // What acts on the highlighted video depends on this alone, so Remove, Play and the watermark
    // buttons do not wait for a running add.
    const bool current = HasCurrentVideo();
    for (QAction* a : {ClearItem, StartWatermarkingItem, PreviewAllItem}) a->setEnabled(listed);
    for (QWidget* w : {static_cast<QWidget*>(clear_button), static_cast<QWidget*>(RUN_Button)})
        w->setEnabled(listed);
    for (QAction* a : {RemoveItem, FileInformationItem, AddTextItem, AddImageItem, AddShapeItem})
        a->setEnabled(current);
    for (QWidget* w :
         std::initializer_list<QWidget*>{DELETE_Button, Play_Button, EFFECT_BUTTON, ADD_TEXT_BUTTON,
                                         ADD_IMAGE_BUTTON, ADD_SIGN_BUTTON})
        w->setEnabled(current);
}

void TForm1::FileInformationClick() {
    if (State.CurrentIndex != -1) ShowInfoWindow();
}

void TForm1::ShowInfoWindow() {
    // The window is one object used again for each showing. Its exec reads the video at
    // CurrentIndex afresh, so the index has to be valid before it opens.
    if (State.CurrentIndex < 0 || State.CurrentIndex >= int(State.VideoList.size())) return;
    skin::CentreOnScreen(INFO_form);
    INFO_form->exec();
}
