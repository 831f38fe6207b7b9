// The splash window TLOGO_FLASH: fades in, holds for two seconds, fades out and closes; a
// click shortens it. The fade is a plain state machine so tests step it without timers.
#pragma once

#include <QDialog>
#include <QTimer>

// Fade state: Timer1 steps the opacity every 30 ms, Timer2 holds the full picture 2 s.
struct SplashFade {
    int level = 0;
    bool fadingOut = false;
    bool timer1 = false;
    bool timer2 = false;
    int opacity = 0;  // 0..255, what the window shows
    bool closed = false;

    void Show();
    void Timer1();
    void Timer2();
    // A mouse button pressed or released on the picture.
    void Mouse();
};

class TLOGO_FLASH : public QDialog {
    Q_OBJECT
  public:
    explicit TLOGO_FLASH(QWidget* parent = nullptr);
    ~TLOGO_FLASH() override;

    QTimer* Timer1 = nullptr;  // 30 ms
    QTimer* Timer2 = nullptr;  // 2000 ms
    const SplashFade& fade() const { return fade_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Apply();

    SplashFade fade_;
    bool cursorSet_ = false;
};
