// The old-film grain clip over the media library's decoder.
#include "core/film_clip.h"

DecoderFilmClip::DecoderFilmClip(std::unique_ptr<ffpack::Decoder> decoder)
    : decoder_(std::move(decoder)) {}

DecoderFilmClip::~DecoderFilmClip() { close(); }

QString FilmClipPath(const QString& programFolder) { return programFolder + "Data/OldFilm.Dat"; }

// The clip takes over the decoder; when opening fails, both are destroyed together and the caller
// gets null.
std::unique_ptr<DecoderFilmClip> OpenFilmClip(std::unique_ptr<ffpack::Decoder> decoder,
                                              const QString& programFolder) {
    auto clip = std::make_unique<DecoderFilmClip>(std::move(decoder));
    if (!clip->open(FilmClipPath(programFolder))) return nullptr;
    return clip;
}

// The stage is returned in either case; a clip that cannot be opened just leaves it without one.
std::unique_ptr<EffectsStage> MakeEffectsStage(std::unique_ptr<ffpack::Decoder> decoder,
                                               const QString& programFolder) {
    auto stage = std::make_unique<EffectsStage>();
    if (auto clip = OpenFilmClip(std::move(decoder), programFolder))
        stage->setClip(std::move(clip));
    return stage;
}

// Any clip already open is closed first. path_ and open_ are set only after a real picture came
// out, so a failed open leaves isOpen() false.
bool DecoderFilmClip::open(const QString& path) {
    close();
    if (!decoder_ || !decoder_->openFile(path)) return false;
    QImage first;
    // A file that opens but yields no picture is as good as missing.
    if (!decoder_->decodeNextFrame() || !decoder_->copyPicture(first) || first.isNull()) {
        decoder_->closeFile();
        return false;
    }
    path_ = path;
    open_ = true;
    // The check above used up the first frame; going back lets next() begin with it again.
    return rewind();
}

void DecoderFilmClip::close() {
    if (decoder_) decoder_->closeFile();
    open_ = false;
}

// Opening the file again also puts the decoder at the start. If that fails too, open_ turns false
// and next() refuses from then on.
bool DecoderFilmClip::rewind() {
    if (!open_) return false;
    if (decoder_->seek(0)) return true;
    // A seek the container refuses: start over from the file.
    decoder_->closeFile();
    open_ = decoder_->openFile(path_);
    return open_;
}

// False means no usable picture, at the end of the clip as well as on a failed decode; rewind() is
// the way to start over.
bool DecoderFilmClip::next(QImage& picture) {
    if (!open_ || !decoder_->decodeNextFrame()) return false;
    return decoder_->copyPicture(picture) && !picture.isNull();
}
