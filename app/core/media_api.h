// How the windows reach the media library: factory functions resolved at start-up from
// Data/libffpack.so (the program) or linked directly (tests and the command-line tool).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "ffpack/decoder.h"
#include "ffpack/encoder.h"
#include "ffpack/player.h"

struct MediaApi {
    ffpack::Decoder* (*createDecoder)() = nullptr;
    ffpack::Player* (*createPlayer)() = nullptr;
    ffpack::Encoder* (*createEncoder)() = nullptr;
    bool (*playSound)(const QString&) = nullptr;
    // Encoder names for the output options; optional (null: no names are found).
    QString (*defaultEncoderName)(const QString& fileName, bool video) = nullptr;
    bool (*encoderAvailable)(const QString& name) = nullptr;
    // Where FFmpeg's warnings and errors go besides its own printing; optional.
    void (*setWarningSink)(void (*sink)(int level, const QString& line)) = nullptr;

    bool loaded() const { return createDecoder && createPlayer && createEncoder && playSound; }
    std::unique_ptr<ffpack::Decoder> decoder() const {
        return std::unique_ptr<ffpack::Decoder>(createDecoder ? createDecoder() : nullptr);
    }
    std::unique_ptr<ffpack::Player> player() const {
        return std::unique_ptr<ffpack::Player>(createPlayer ? createPlayer() : nullptr);
    }
    std::unique_ptr<ffpack::Encoder> encoder() const {
        return std::unique_ptr<ffpack::Encoder>(createEncoder ? createEncoder() : nullptr);
    }
};

// The library files that must be present in `ProgramFolder` + "Data/", in load order.
QStringList RequiredMediaLibraries();

// Checks that every required file exists in dataFolder, loads them by full path and then
// libffpack.so, and resolves the factories. False (api untouched) when any step fails.
bool LoadMediaLibrary(const QString& dataFolder, MediaApi& api);
