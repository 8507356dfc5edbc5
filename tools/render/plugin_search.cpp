/*
 * Resolves a plug-in name to a library path by searching the folders Linux VST hosts use.
 * pluginSearchFolders builds the ordered folder list from environment variables, the program's own
 * install tree, the home folder and system folders. locatePlugin walks that list, each folder and
 * its direct subfolders, and returns the first NAME or NAME.so that is a regular file. It collects
 * the stems of every .so file it passes so that a failure can suggest a near name.
 */
#include "tools/render/plugin_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tools/render/render_error.h"
#include "tools/render/suggestions.h"

namespace {

namespace fs = std::filesystem;

// An unset variable adds nothing, and empty parts are skipped: "a::b:" adds "a" and "b".
void addPathList(std::vector<std::string>& folders, const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return;
  std::string list = value;
  size_t start = 0;
  // Stops after the last part, whether or not the list ends with a colon.
  while (start <= list.size()) {
    const size_t colon = list.find(':', start);
    const std::string folder = list.substr(start, colon == std::string::npos ? std::string::npos
                                                                              : colon - start);
    if (!folder.empty()) folders.push_back(folder);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
}

// Derives the install tree from the running executable: /opt/x/bin/tovrask-render gives
// /opt/x/lib/lxvst. Where /proc/self/exe cannot be read, the folder is left out.
std::string installedFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return (program.parent_path().parent_path() / "lib" / "lxvst").string();
}

bool isFile(const fs::path& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// "reverb.so" gives "reverb"; a file named just ".so" keeps its name.
std::string stemOf(const fs::path& path) {
  std::string name = path.filename().string();
  if (name.size() > 3 && name.ends_with(".so")) name.resize(name.size() - 3);
  return name;
}

}  // namespace

std::vector<std::string> pluginSearchFolders() {
  std::vector<std::string> folders;
  addPathList(folders, "LXVST_PATH");
  addPathList(folders, "VST_PATH");
  const std::string installed = installedFolder();
  if (!installed.empty()) folders.push_back(installed);
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    folders.push_back(std::string(home) + "/.lxvst");
    folders.push_back(std::string(home) + "/.vst");
  }
  for (const char* root : {"/usr/local/lib", "/usr/lib", "/usr/lib/x86_64-linux-gnu"})
    for (const char* kind : {"lxvst", "vst"}) folders.push_back(std::string(root) + "/" + kind);
  return folders;
}

std::string locatePlugin(const std::string& name) {
  // An empty name is returned unchanged rather than searched for.
  if (name.find('/') != std::string::npos || isFile(name) || name.empty()) return name;
  const std::vector<std::string> folders = pluginSearchFolders();
  const std::vector<std::string> fileNames = {name, name + ".so"};
  std::vector<std::string> seen;  // library names met on the way, for a suggestion
  for (const std::string& folder : folders) {
    std::error_code error;
    std::vector<fs::path> places = {folder};
    // With the error_code form, a missing or unreadable folder yields no entries instead of
    // throwing, so absent default folders are passed over.
    for (const auto& entry : fs::directory_iterator(folder, error))
      if (entry.is_directory(error)) places.push_back(entry.path());
    for (const fs::path& place : places) {
      for (const std::string& fileName : fileNames)
        if (isFile(place / fileName)) return (place / fileName).string();
      // Names are gathered in each place searched before the next folder is tried, so only folders
      // reached before a match contribute.
      for (const auto& entry : fs::directory_iterator(place, error))
        if (entry.path().extension() == ".so") seen.push_back(stemOf(entry.path()));
    }
  }
  // Folders are listed in search order in the message.
  std::string searched;
  for (const std::string& folder : folders) searched += (searched.empty() ? "" : ", ") + folder;
  throw RenderError("no plug-in named '" + name + "' in " + searched +
                    " (give a path, or set LXVST_PATH)" + didYouMean(name, seen));
}
