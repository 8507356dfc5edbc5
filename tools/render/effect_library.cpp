#include "tools/render/effect_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "tools/render/render_error.h"

EffectLibrary::EffectLibrary(const std::string& path) : path_(path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    throw RenderError("plug-in '" + path + "': " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw RenderError("plug-in '" + path + "' is a folder, not a library");

  // A bare file name would make dlopen search the system's library folders.
  const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
  // Kept mapped after dlclose, as hosts keep plug-ins: some do not survive
  // being unloaded, and what their static data holds stays reachable.
  handle_ = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    throw RenderError("plug-in '" + path + "' cannot be loaded: " +
                      (why != nullptr ? why : "unknown reason"));
  }
  for (const char* name : {"VSTPluginMain", "main"}) {
    dlerror();
    void* symbol = dlsym(handle_, name);
    if (dlerror() == nullptr && symbol != nullptr) {
      entry_ = reinterpret_cast<EntryFunction>(symbol);
      return;
    }
  }
  dlclose(handle_);
  handle_ = nullptr;
  throw RenderError("plug-in '" + path +
                    "' is not a VST 2 library: it exports neither VSTPluginMain nor main");
}

EffectLibrary::~EffectLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::string EffectLibrary::fileStem() const {
  std::string name = path_.substr(path_.find_last_of('/') + 1);
  if (name.size() > 3 && name.ends_with(".so")) name.resize(name.size() - 3);
  return name;
}
