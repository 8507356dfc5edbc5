// Plug-ins named rather than given by path: found where Linux hosts look.
#pragma once

#include <string>
#include <vector>

// The folders searched, in order: each of LXVST_PATH and then VST_PATH
// (colon-separated), the lib/lxvst folder beside this program's bin folder
// (an installed tree), ~/.lxvst, ~/.vst, and the system's lxvst and vst
// folders under /usr/local/lib, /usr/lib and /usr/lib/x86_64-linux-gnu.
std::vector<std::string> pluginSearchFolders();

// `name` itself when it holds a '/' or names an existing file; otherwise the
// first NAME or NAME.so found in the search folders or their subfolders (one
// level down, as hosts keep bundles). Throws RenderError listing the folders
// searched and a near name when there is none.
std::string locatePlugin(const std::string& name);
