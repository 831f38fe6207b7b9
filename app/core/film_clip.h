// The old-film grain clip read through the media library's decoder, for the effects stage.
#pragma once

#include <QString>
#include <memory>

#include "ffpack/decoder.h"
#include "layers/effects.h"

class DecoderFilmClip : public FilmClipSource {
  public:
    explicit DecoderFilmClip(std::unique_ptr<ffpack::Decoder> decoder);
    ~DecoderFilmClip() override;

    // Opens the clip and checks that a first frame can be decoded; false (and nothing held)
    // when the file is missing, foreign or broken.
    bool open(const QString& path);
    void close();

    bool isOpen() const override { return open_; }
    bool rewind() override;
    bool next(QImage& picture) override;

  private:
    std::unique_ptr<ffpack::Decoder> decoder_;
    QString path_;
    bool open_ = false;
};

// Where the program keeps the clip: `programFolder` + "Data/OldFilm.Dat".
QString FilmClipPath(const QString& programFolder);

// The clip the program keeps in `programFolder`, read with `decoder` and open; null when it is
// missing, foreign or broken.
std::unique_ptr<DecoderFilmClip> OpenFilmClip(std::unique_ptr<ffpack::Decoder> decoder,
                                              const QString& programFolder);

// A painter's own effects stage, with the clip of `programFolder` read by `decoder` when it can
// be (clipOpen() tells).
std::unique_ptr<EffectsStage> MakeEffectsStage(std::unique_ptr<ffpack::Decoder> decoder,
                                               const QString& programFolder);
