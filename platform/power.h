// Restarting and shutting down the computer through the login manager
// (org.freedesktop.login1 Reboot / PowerOff over the system bus), behind an interface so
// tests can record the request instead of reaching the real service.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

class Power {
  public:
    virtual ~Power() = default;
    // False when the request was refused or could not be sent; `error` tells why.
    virtual bool restart(QString* error = nullptr) = 0;
    virtual bool shutDown(QString* error = nullptr) = 0;
};

// The real one: asks logind, non-interactively, over the system bus.
class LoginPower : public Power {
  public:
    bool restart(QString* error = nullptr) override;
    bool shutDown(QString* error = nullptr) override;
};

// For tests: records each request ("restart", "shutdown") and never reaches the system.
class RecordingPower : public Power {
  public:
    QStringList requests;
    bool restart(QString* = nullptr) override {
        requests << QStringLiteral("restart");
        return true;
    }
    bool shutDown(QString* = nullptr) override {
        requests << QStringLiteral("shutdown");
        return true;
    }
};

}  // namespace platform
