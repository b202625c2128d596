//===- live_objects.h - Objects the host hands out, by address --*- C++ -*-===//
//
// What the host keeps of the objects it makes for the plug-in (cursors,
// streams, holders, find objects, guards, bindings, dialog objects), each
// with a serial number of this run: forgotten at every host start, reported
// at the stop when they were never ended.
//
//===----------------------------------------------------------------------===//
#pragma once
#include <map>
#include <string>

#include "hostsim/core/host.h"

namespace glavro {

/// The live objects of one kind, by their key (an address). At a start they
/// are let go and forgotten and the serials begin again; at the stop each one
/// still kept is shown as a leak line.
template <class Key, class T>
class LiveObjects {
public:
    using Map = std::map<Key, T>;
    /// The leak line of an object kept at the stop.
    using LeakLine = std::string (*)(const Key&, const T&);
    /// What an object of a run before holds (an open file) is let go so.
    using LetGo = void (*)(const Key&, T&);

    explicit LiveObjects(LeakLine leak, LetGo let_go = nullptr) : leak_(leak), let_go_(let_go) {}
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

    /// The serial of the next object made in this run.
    int NextSerial() { return ++serial_; }
    /// The object of key, or null.
    T* Find(const Key& key) {
        auto it = objects_.find(key);
        return it == objects_.end() ? nullptr : &it->second;
    }
    bool Has(const Key& key) const { return objects_.count(key) != 0; }
    T& operator[](const Key& key) { return objects_[key]; }
    void Erase(const Key& key) { objects_.erase(key); }
    typename Map::iterator Erase(typename Map::iterator it) { return objects_.erase(it); }
    typename Map::iterator find(const Key& key) { return objects_.find(key); }
    typename Map::iterator begin() { return objects_.begin(); }
    typename Map::iterator end() { return objects_.end(); }
    int Size() const { return static_cast<int>(objects_.size()); }

    /// Lets every object go and forgets it; serials begin again.
    void Forget() {
        if (let_go_)
            for (auto& [key, object] : objects_)
                let_go_(key, object);
        objects_.clear();
        serial_ = 0;
    }
    /// Shows a leak line per object kept; answers how many.
    int Report() const {
        for (const auto& [key, object] : objects_)
            Show(leak_(key, object));
        return Size();
    }

private:
    Map objects_;
    int serial_ = 0;
    LeakLine leak_;
    LetGo let_go_;
};

/// The start and stop hooks of a LiveObjects of static storage: a run's
/// objects are the run's own, and the stop reports those never ended.
template <auto& Objects>
struct LiveObjectHooks {
    OnStart forget{[] { Objects.Forget(); }};
    OnStop report{[] { return Objects.Report(); }};
};

}  // namespace glavro
