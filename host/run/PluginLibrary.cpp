/*
 * Finds a plugin library's three exports and decides whether the host accepts them, calling
 * neither getPlugin nor deleteMe. openPlugin fills the caller's PluginExports and hands them to
 * checkDescriptor, which answers in words and throws nothing of its own; an empty text means
 * accepted. describeDescriptor reads the descriptor's texts without a null test, so call it only
 * on a descriptor that passed the check.
 */
#include "PluginLibrary.h"

#include <algorithm>
#include <string_view>

#include "Escape.h"
#include "Trace.h"

namespace host {

using BakkesMod::Plugin::PluginDescriptor;

std::string checkDescriptor(const PluginDescriptor* descriptor, std::uintptr_t (*getPlugin)(),
                            void (*deleteMe)()) {
    if (!descriptor) return "no descriptor 'exports'";
    if (!getPlugin) return "no function 'getPlugin'";
    if (!deleteMe) return "no function 'deleteMe'";
    // The version is compared before the other fields, so a descriptor of another API version is
    // refused before its pointers are read.
    if (descriptor->apiVersion != BakkesMod::Plugin::pluginApiVersion) {
        return "descriptor API version " + std::to_string(descriptor->apiVersion) + ", expected " +
               std::to_string(BakkesMod::Plugin::pluginApiVersion);
    }
    if (descriptor->getPlugin != getPlugin || descriptor->deleteMe != deleteMe) {
        return "descriptor entry points differ from the exported 'getPlugin' and 'deleteMe'";
    }
    if (!descriptor->sourceFile || !descriptor->className || !descriptor->pluginName ||
        !descriptor->pluginVersion) {
        return "descriptor texts missing";
    }
    return {};
}

std::string openPlugin(Library& library, const std::string& path, PluginExports& exports) {
    const std::string error = library.open(path);
    if (!error.empty()) return "cannot load " + echoedPath(path) + ": " + escapedBare(error);
    exports.descriptor = static_cast<const PluginDescriptor*>(library.symbol("exports"));
    exports.getPlugin = reinterpret_cast<std::uintptr_t (*)()>(library.symbol("getPlugin"));
    exports.deleteMe = reinterpret_cast<void (*)()>(library.symbol("deleteMe"));
    const std::string problem =
        checkDescriptor(exports.descriptor, exports.getPlugin, exports.deleteMe);
    if (problem.empty()) return {};
    // exports still holds addresses inside the library closed here, so use them only after an
    // empty result.
    library.close();
    return "refusing " + echoedPath(path) + ": " + problem;
}

std::string describeDescriptor(const PluginDescriptor& descriptor) {
    std::string_view source = descriptor.sourceFile;
    // Without a separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole text
    // stays. For "src/a/My.cpp" the last slash is at 5 and six characters go, leaving "My.cpp".
    source.remove_prefix(std::min(source.size(), source.find_last_of("/\\") + 1));
    std::string line = "descriptor: api " + std::to_string(descriptor.apiVersion) + ", source ";
    sim::appendJson(line, source);
    line += ", class ";
    sim::appendJson(line, descriptor.className);
    line += ", name ";
    sim::appendJson(line, descriptor.pluginName);
    line += ", version ";
    sim::appendJson(line, descriptor.pluginVersion);
    line += ", type " + std::to_string(descriptor.pluginType);
    return line;
}

}  // namespace host
