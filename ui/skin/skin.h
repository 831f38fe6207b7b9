// One palette and painted artwork for every window of the suite: backgrounds, image
// buttons with vector glyphs in normal, hover, pressed and disabled states.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QPalette>
#include <QString>

class QPainter;

namespace skin {

inline const QColor kBackgroundTop{0x1f, 0x23, 0x29};
inline const QColor kBackgroundBottom{0x2b, 0x30, 0x39};
inline const QColor kAccent{0x19, 0xa7, 0xa1};
inline const QColor kText{0xe6, 0xe9, 0xee};
inline const QColor kListRow{0xe4, 0xe6, 0xea};
// Text on the light grounds (list rows, edit boxes).
inline const QColor kDarkText{0x1f, 0x23, 0x29};
// Text and glyphs on the accent: light text on the teal would read at under 3:1.
inline const QColor kOnAccent{0x10, 0x14, 0x18};
// Accent-coloured text on the dark windows: the accent itself reads at just under 4.5:1 there.
inline const QColor kAccentText{0x2e, 0xc4, 0xbd};
// The primary button's gradient runs between these, around the accent.
inline const QColor kAccentTop = kAccent.lighter(110);
inline const QColor kAccentBottom = kAccent.darker(108);

enum class Glyph {
    None,
    Add,
    Remove,
    Clear,
    Play,
    Pause,
    Stop,
    Snapshot,
    MenuArrow,
    Effect,
    Sound,
    Mute,
    Text,
    Image,
    Shape,
    Run,
    Folder,
    Web,
    Options,
    Ok,
    Cancel,
    Browse,
    Back,
    Tray,
    Reset,
    FlipHorizontal,
    FlipVertical,
    Info,
    Up,
    Down,
    Lock,
    Unlock,
    Eye,
    EyeHidden,
    Previous,
    Next,
    Italic,
    AlignLeft,
    AlignCenter,
    AlignRight,
    Font,
    Dot,
    SwitchLeft,
    SwitchRight
};

// Paints the dark graphite window background into `rect`.
void PaintBackground(QPainter& p, const QRect& rect);

// Paints `glyph` centred in `rect` with `color`.
void PaintGlyph(QPainter& p, Glyph glyph, const QRectF& rect, const QColor& color);

// A clickable picture: a glyph and an optional caption, painted in code.
class ImageButton : public QAbstractButton {
    Q_OBJECT
  public:
    ImageButton(Glyph glyph, const QString& caption, QWidget* parent, bool primary = false);

    Glyph glyph() const { return glyph_; }
    void setGlyph(Glyph g) {
        glyph_ = g;
        update();
    }
    bool primary() const { return primary_; }
    // The chosen one of a row of buttons used as tabs: it may be disabled (choosing it again
    // does nothing) but reads as chosen, not as greyed out.
    void setCurrent(bool on) {
        current_ = on;
        update();
    }
    bool current() const { return current_; }
    // Flat look for buttons that sit in a tool strip: no frame until hovered.
    void setToolbarStyle(bool on) {
        toolbar_ = on;
        update();
    }

  protected:
    // A button without a caption is named to screen readers by its tooltip, the words that
    // say what it does.
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    Glyph glyph_;
    bool primary_;
    bool toolbar_ = false;
    bool current_ = false;
    bool hover_ = false;
};

// The parts of a painted slider: the filled bar and the knob of the position and volume
// sliders.
class SliderPart : public QWidget {
    Q_OBJECT
  public:
    enum Kind { PositionBar, PositionKnob, VolumeBar, VolumeKnob };
    SliderPart(Kind kind, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Kind kind_;
};

// The look of every message box and file, folder and colour dialog: the dark window with
// light text, light edit boxes and lists with dark text, the accent for the default button and
// the selection. Every pair of text and ground reads at 4.5:1 or better.
QPalette DialogPalette();
// Set on the dialog itself, so that it wins over the style sheet of the skinned window the
// dialog opens from (whose light label text would otherwise land on the dialog's ground).
QString DialogStyleSheet();

// Style sheets that give the stock menu bar, menus and scroll bars the product's look.
QString MenuBarStyle();
QString MenuStyle();
QString ScrollBarStyle();

// A fixed-size dialog with the painted background; `caption` is the window title.
// A window of fixed size with the skin's background. On a screen too small for it (a
// 1024x600 netbook) it opens as large as the screen allows and its controls, kept at their
// places, scroll inside it.
class SkinDialog : public QDialog {
    Q_OBJECT
  public:
    SkinDialog(const QString& caption, int width, int height, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    // A window that lays itself out for any size (the editors) fits the screen its own way.
    void setScrollsOnSmallScreens(bool on) { scrolls_ = on; }

  private:
    void fitScreen();
    QSize designed_;
    bool scrolls_ = true;
    QWidget* page_ = nullptr;  // holds the controls once they scroll
};

// The part of a screen a window may take: its free area less a margin for the frame the
// window manager adds.
QSize ScreenRoom(const QScreen* screen);

// Centres a window on its screen: left = screen width / 2 - window width / 2, likewise top.
void CentreOnScreen(QWidget* w);

// Where a picture of aspect `ratio` (width / height) sits, centred, inside `area`: the
// preview's panel and the editors' display.
QRect FitPicture(const QRect& area, double ratio);

}  // namespace skin
