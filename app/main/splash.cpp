// The splash window.
#include "main/splash.h"

#include <QApplication>
#include <QPainter>

#include "ui/skin/artwork.h"

void SplashFade::Show() {
    timer1 = true;
    level = 0;
    fadingOut = false;
}

// Fading in, level climbs 0, 15 and so on to 255, then 270; the next tick puts it back to 255 and
// starts the hold. Fading out, it falls by 10 from 255 to 5, then to -5, which closes the window.
void SplashFade::Timer1() {
    if (level > 255) {
        level = 255;
        timer1 = false;
        timer2 = true;
        return;
    }
    opacity = level & 0xff;
    level += fadingOut ? -10 : 15;
    if (level < 0) {
        timer1 = false;
        closed = true;
    }
}

void SplashFade::Timer2() {
    fadingOut = true;
    timer2 = false;
    timer1 = true;
}

// Press and release both come here, so one click during the fade-in first jumps to the full
// picture and then, on release, starts the fade-out. Once fading out, it changes nothing.
void SplashFade::Mouse() {
    if (timer1 && !fadingOut) {
        level = 255;
        timer1 = false;
        timer2 = true;
        opacity = 255;
    } else if (timer2) {
        fadingOut = true;
        timer2 = false;
        timer1 = true;
    }
}

TLOGO_FLASH::TLOGO_FLASH(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(450, 220);
    setWindowOpacity(0.0);
    Timer1 = new QTimer(this);
    Timer1->setInterval(30);
    Timer2 = new QTimer(this);
    Timer2->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        fade_.Timer1();
        Apply();
    });
    connect(Timer2, &QTimer::timeout, this, [this] {
        fade_.Timer2();
        Apply();
    });
}

TLOGO_FLASH::~TLOGO_FLASH() {
    if (cursorSet_) QApplication::restoreOverrideCursor();
}

// Carries the state over to the real window and timers. A timer is touched only when its state
// differs, because starting an active QTimer begins its interval again.
void TLOGO_FLASH::Apply() {
    setWindowOpacity(fade_.opacity / 255.0);
    if (fade_.timer1 != Timer1->isActive()) fade_.timer1 ? Timer1->start() : Timer1->stop();
    if (fade_.timer2 != Timer2->isActive()) fade_.timer2 ? Timer2->start() : Timer2->stop();
    if (fade_.closed) close();
}

void TLOGO_FLASH::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
    fade_.Show();
    Apply();
}

void TLOGO_FLASH::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, skin::SplashPicture());
}

void TLOGO_FLASH::mousePressEvent(QMouseEvent*) {
    fade_.Mouse();
    Apply();
}

void TLOGO_FLASH::mouseReleaseEvent(QMouseEvent*) {
    fade_.Mouse();
    Apply();
}

// Override cursors are stacked, so cursorSet_ pairs the one set in showEvent with a single
// restore, here or in the destructor.
void TLOGO_FLASH::closeEvent(QCloseEvent* event) {
    Timer1->stop();
    Timer2->stop();
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
    QDialog::closeEvent(event);
}
