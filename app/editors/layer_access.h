// One way for the editor frame to reach the fields that every layer kind shares (position,
// opacity, rotation, key frames) without knowing which kind it holds. Each kind keeps its own
// settings record; these helpers hand the right one to a generic function.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "layers/layer.h"

namespace layer_access {

// Calls `f(settings, keys, lastKey)` with the layer's own record type. Returns false for a
// layer of no known kind.
template <class F>
bool Visit(TLayer& layer, F&& f) {
    if (auto* t = dynamic_cast<TTextLayer*>(&layer)) {
        f(t->Settings, t->Keys, t->LastKey);
    } else if (auto* i = dynamic_cast<TImageLayer*>(&layer)) {
        f(i->Settings, i->Keys, i->LastKey);
    } else if (auto* s = dynamic_cast<TSignLayer*>(&layer)) {
        f(s->Settings, s->Keys, s->LastKey);
    } else {
        return false;
    }
    return true;
}

template <class F>
bool Visit(const TLayer& layer, F&& f) {
    return Visit(const_cast<TLayer&>(layer), std::forward<F>(f));  // f takes const references
}

// The values the frame shows and edits on every kind.
struct Common {
    double X = 0;
    double Y = 0;
    int Opacity = 0;
    int64_t Rotation = 0;
    int RotateAngle = 0;
    int KeyIndex = -1;
    int KeyCount = 0;
    bool TileMode = false;
    bool HasBounds = false;
    TRect Bounds;
};

inline Common Read(const TLayer& layer) {
    Common c;
    Visit(layer, [&](const auto& s, const auto& keys, auto*) {
        c.X = s.X;
        c.Y = s.Y;
        c.Opacity = int(s.Opacity);
        c.Rotation = s.Rotation;
        c.RotateAngle = s.RotateAngle;
        c.KeyIndex = s.KeyIndex;
        c.KeyCount = int(keys.size());
        if constexpr (requires { s.TileMode; }) c.TileMode = s.TileMode;
        if constexpr (requires { s.Bounds; }) {
            c.HasBounds = true;
            c.Bounds = s.Bounds;
        }
    });
    return c;
}

// Key `index`'s values as the frame shows them (X, Y, opacity, rotation).
inline Common ReadKey(const TLayer& layer, int index) {
    Common c;
    Visit(layer, [&](const auto&, const auto& keys, auto*) {
        if (index < 0 || index >= int(keys.size())) return;
        const auto& k = *keys[size_t(index)];
        c.X = k.X;
        c.Y = k.Y;
        c.Opacity = int(k.Opacity);
        c.Rotation = k.Rotation;
        c.RotateAngle = k.RotateAngle;
        c.KeyIndex = index;
        c.KeyCount = int(keys.size());
    });
    return c;
}

inline int64_t KeyTime(const TLayer& layer, int index) {
    int64_t t = 0;
    Visit(layer, [&](const auto&, const auto& keys, auto*) {
        if (index >= 0 && index < int(keys.size())) t = keys[size_t(index)]->KeyTime;
    });
    return t;
}

// Keeps the keys in time order; a key's pointer (LastKey included) survives the sort.
template <class Keys>
void SortKeys(Keys& keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a->KeyTime < b->KeyTime; });
}

inline void SortKeys(TLayer& layer) {
    Visit(layer, [](auto&, auto& keys, auto*) { SortKeys(keys); });
}

// The layer's KeyIndex: which key sits under the time line's cursor (-1 none). Editing
// state like Bounds; the keys themselves are not touched.
inline void SetKeyIndex(TLayer& layer, int index) {
    Visit(layer, [&](auto& s, auto&, auto*) { s.KeyIndex = index; });
}

inline void DeleteKey(TLayer& layer, int index) {
    Visit(layer, [&](auto& s, auto& keys, auto*& last) {
        if (index < 0 || index >= int(keys.size())) return;
        if (last == keys[size_t(index)].get()) last = nullptr;
        keys.erase(keys.begin() + index);
        if (!last && !keys.empty()) last = keys.back().get();
        s.KeyIndex = -1;
    });
}

inline void SetKeyTime(TLayer& layer, int index, int64_t time) {
    Visit(layer, [&](auto&, auto& keys, auto*) {
        if (index >= 0 && index < int(keys.size())) keys[size_t(index)]->KeyTime = time;
        SortKeys(keys);
    });
}

// A copy of the layer's current settings becomes a key at `time`.
inline void AddKeyAt(TLayer& layer, int64_t time) {
    Visit(layer, [&](auto& s, auto&, auto*) { s.KeyTime = time; });
    layer.AddKey();
    SortKeys(layer);
}

// The key frames' values for `time` written into the layer's record, as a paint at that time
// writes them. A shape is left as its last paint left it: its lines carry the paint's turn in
// their points, and the key made from them takes that turn out again (as "+ Key" does).
inline void ResolveAt(TLayer& layer, int64_t time) {
    if (auto* t = dynamic_cast<TTextLayer*>(&layer))
        t->ResolveKeys(time);
    else if (auto* i = dynamic_cast<TImageLayer*>(&layer))
        i->ResolveKeys(time);
}

// Runs `f` where an edit made at `time` belongs. A layer without keys: its record. At a key
// (the current one): the record and that key. A keyed layer at a time without a key: a new key
// there, made from what is drawn at that time with `f` applied, which becomes the current key;
// an edit there would otherwise change the record only, which the keys overwrite at the next
// paint, so the edit would not show and the next "+ Key" would take the keys' values back.
template <class F>
void EditWithKey(TLayer& layer, int64_t time, F&& f) {
    bool newKey = false;
    Visit(layer, [&](auto& s, auto& keys, auto*) {
        const int k = s.KeyIndex;
        if (k >= 0 && k < int(keys.size())) {
            f(s);
            f(*keys[size_t(k)]);
        } else if (keys.empty()) {
            f(s);
        } else {
            newKey = true;
        }
    });
    if (!newKey) return;
    ResolveAt(layer, time);
    Visit(layer, [&](auto& s, auto&, auto*) { f(s); });
    AddKeyAt(layer, time);
    Visit(layer, [&](auto& s, auto& keys, auto* last) {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i].get() == last) s.KeyIndex = int(i);
    });
}

}  // namespace layer_access
