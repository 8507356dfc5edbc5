// A VST 2 library opened the way Linux hosts open one: dlopen, then the
// exported entry `VSTPluginMain`, else `main`.
#pragma once

#include <string>

#include "host/effect_record.h"

// The function a VST 2 library exports to make an effect.
using EffectEntry = EffectRecord* (*)(HostCallback callback);

class EffectLibrary {
 public:
  using EntryFunction = EffectEntry;

  // Throws RenderError when the file is missing, is no loadable library, or
  // exports neither entry.
  explicit EffectLibrary(const std::string& path);
  ~EffectLibrary();
  EffectLibrary(const EffectLibrary&) = delete;
  EffectLibrary& operator=(const EffectLibrary&) = delete;

  EntryFunction entry() const { return entry_; }
  const std::string& path() const { return path_; }
  // The library's file name without folder and `.so`: what hosts show when the
  // effect gives no name of its own.
  std::string fileStem() const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  EntryFunction entry_ = nullptr;
};
