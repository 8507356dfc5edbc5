// Writes the bundle's description of this build's effect: its manifest entry,
// its ports, and its presets. Run by the build, so that the ports' ranges, the
// latency and the presets come from the same tables the effect uses.
//
//   tovrask-lv2-ttl FOLDER
// writes FOLDER/manifest-N.ttl (joined into the bundle's manifest.ttl by the
// build), FOLDER/tovrask-N.ttl and FOLDER/presets-N.ttl, N the frame size.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "lv2/control_ports.h"
#include "lv2/plugin_instance.h"
#include "lv2/preset_ports.h"

namespace {

// Every written file starts with these prefixes, so each one parses on its own.
constexpr char kPrefixes[] =
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// The shortest text that reads back as the same 32-bit value, whatever the locale.
std::string number(float value) {
  char text[32];
  // The longest float text is well under 32 characters, so to_chars always fits and ptr marks the
  // end of what it wrote.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// A Turtle string literal.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Only the quote and the backslash are escaped: a "x" b becomes "a \"x\" b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const std::string kFrame = std::to_string(build::FrameSize);

// Writes one input control port from the same ControlPort table the plug-in reads, ending with a
// comma because the latency and audio ports always follow.
void writeControlPort(std::ostream& out, uint32_t index, const lv2ports::ControlPort& port) {
  using lv2ports::PortKind;
  out << "    [\n"
      << "        a lv2:InputPort, lv2:ControlPort ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol " << quoted(port.symbol) << " ;\n"
      << "        lv2:name " << quoted(port.name) << " ;\n"
      << "        rdfs:comment " << quoted(port.comment) << " ;\n"
      << "        lv2:default " << number(port.defaultValue) << " ;\n"
      << "        lv2:minimum " << number(port.minimum) << " ;\n"
      << "        lv2:maximum " << number(port.maximum) << " ;\n";
  // The kind adds the unit or properties a host uses to draw the control: a switch for Toggle,
  // whole steps for the integer kinds, and a list of scale points for Choice; other kinds add
  // nothing.
  switch (port.kind) {
    case PortKind::Decibels: out << "        units:unit units:db ;\n"; break;
    case PortKind::Levels:
      // Levels get a unit of their own whose render pattern shows 5 as "5 levels".
      out << "        lv2:portProperty lv2:integer ;\n"
          << "        units:unit [ a units:Unit ; rdfs:label \"levels\" ; units:symbol \"levels\" ;"
             " units:render \"%d levels\" ] ;\n";
      break;
    case PortKind::Toggle: out << "        lv2:portProperty lv2:toggled ;\n"; break;
    case PortKind::Choice: out << "        lv2:portProperty lv2:integer, lv2:enumeration ;\n"; break;
    case PortKind::Order: out << "        lv2:portProperty lv2:integer ;\n"; break;
    default: break;
  }
  for (const lv2ports::ScalePoint& point : port.scalePoints)
    out << "        lv2:scalePoint [ rdfs:label " << quoted(point.label) << " ; rdf:value "
        << number(point.value) << " ] ;\n";
  out << "    ] ,\n";
}

// Leaves off the separator, so the caller chooses between a comma and the closing period.
void writeAudioPort(std::ostream& out, uint32_t index, bool input, const char* symbol,
                    const char* name) {
  out << "    [\n"
      << "        a lv2:AudioPort, " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " ;\n"
      << "        lv2:index " << index << " ;\n"
      << "        lv2:symbol " << quoted(symbol) << " ;\n"
      << "        lv2:name " << quoted(name) << " ;\n"
      << "    ]";
}

void writePlugin(std::ostream& out) {
  out << kPrefixes << "<" << kPluginUri << ">\n"
      << "    a lv2:Plugin, lv2:SpectralPlugin ;\n"
      << "    doap:name " << quoted("Tovrask-" + kFrame) << " ;\n"
      << "    doap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n"
      << "    lv2:minorVersion 0 ;\n"
      << "    lv2:microVersion 2 ;\n"
      << "    rdfs:comment "
      << quoted("Splits each channel, frame by frame (" + kFrame +
                " samples), into a deterministic and a stochastic part and mixes them back "
                "with the original at the gains set. The output lags the input by one frame, "
                "which the latency port reports.")
      << " ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
      << "    lv2:port\n";
  // Built from build::FftOrder, so ranges that depend on the frame match this build.
  const auto ports = lv2ports::controlPorts(build::FftOrder);
  for (uint32_t i = 0; i < lv2ports::kControlCount; ++i) writeControlPort(out, i, ports[i]);
  // The latency output reports the one-frame lag; its maximum is the frame size, so with
  // 4096-sample frames it reads 0 to 4096.
  out << "    [\n"
      << "        a lv2:OutputPort, lv2:ControlPort ;\n"
      << "        lv2:index " << lv2ports::kLatencyPort << " ;\n"
      << "        lv2:symbol \"latency\" ;\n"
      << "        lv2:name \"Latency\" ;\n"
      << "        lv2:designation lv2:latency ;\n"
      << "        lv2:portProperty lv2:reportsLatency, lv2:integer ;\n"
      << "        units:unit units:frame ;\n"
      << "        lv2:minimum 0 ;\n"
      << "        lv2:maximum " << kFrame << " ;\n"
      << "    ] ,\n";
  writeAudioPort(out, lv2ports::kInputLeft, true, "in_l", "Left in");
  out << " ,\n";
  writeAudioPort(out, lv2ports::kInputRight, true, "in_r", "Right in");
  out << " ,\n";
  writeAudioPort(out, lv2ports::kOutputLeft, false, "out_l", "Left out");
  out << " ,\n";
  // The last audio port closes the port list and the plug-in's statement.
  writeAudioPort(out, lv2ports::kOutputRight, false, "out_r", "Right out");
  out << " .\n";
}

std::string presetUri(const PresetPorts& preset) {
  // Preset URIs extend the plug-in's URI, e.g. urn:tovrask:4096:preset:fourier-tonal-4096, so the
  // presets of different builds never share a URI.
  return std::string(kPluginUri) + ":preset:" + preset.key;
}

// The manifest names the binary, points at the port description and lists each preset with its
// label, sending the host to the presets file for its values.
void writeManifest(std::ostream& out, const std::vector<PresetPorts>& presets) {
  out << kPrefixes << "<" << kPluginUri << ">\n"
      << "    a lv2:Plugin ;\n"
      << "    lv2:binary <tovrask-" << kFrame << ".so> ;\n"
      << "    rdfs:seeAlso <tovrask-" << kFrame << ".ttl> .\n";
  for (const PresetPorts& preset : presets)
    out << "\n<" << presetUri(preset) << ">\n"
        << "    a pset:Preset ;\n"
        << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
        << "    rdfs:label " << quoted(preset.label) << " ;\n"
        << "    rdfs:seeAlso <presets-" << kFrame << ".ttl> .\n";
}

// Each preset sets every control port by symbol in index order, with the values portValuesOf read
// from an effect holding the preset's settings.
void writePresets(std::ostream& out, const std::vector<PresetPorts>& presets) {
  out << kPrefixes;
  const auto ports = lv2ports::controlPorts(build::FftOrder);
  for (const PresetPorts& preset : presets) {
    out << "<" << presetUri(preset) << ">\n"
        << "    a pset:Preset ;\n"
        << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
        << "    rdfs:label " << quoted(preset.label) << " ;\n"
        << "    rdfs:comment " << quoted(preset.comment) << " ;\n"
        << "    lv2:port";
    for (uint32_t i = 0; i < lv2ports::kControlCount; ++i)
      out << (i == 0 ? "\n" : " ,\n") << "        [ lv2:symbol " << quoted(ports[i].symbol)
          << " ; pset:value " << number(preset.values[i]) << " ]";
    out << " .\n\n";
  }
}

// The writer comes as a function pointer, so all three files share one open, write and check;
// writePlugin ignores the presets through a capture-free lambda, which converts to this pointer
// type.
bool writeFile(const std::string& path, void (*write)(std::ostream&, const std::vector<PresetPorts>&),
               const std::vector<PresetPorts>& presets) {
  // Binary mode keeps \n line ends on every platform; trunc replaces any file already there.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  write(out, presets);
  // Closing flushes the buffer, so the check below also catches a failed last write; a file that
  // failed to open leaves the stream failed too.
  out.close();
  if (!out) {
    std::cerr << "tovrask-lv2-ttl: cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2, apart from the 1 of a failure while building presets or
  // writing.
  if (argc != 2) {
    std::cerr << "usage: tovrask-lv2-ttl FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<PresetPorts> presets;
  try {
    // Building the presets allocates an effect per preset and may throw; then the message goes out
    // and no file is written.
    presets = presetPorts();
  } catch (const std::exception& problem) {
    std::cerr << "tovrask-lv2-ttl: " << problem.what() << "\n";
    return 1;
  }
  const bool written =
      writeFile(folder + "/manifest-" + kFrame + ".ttl", writeManifest, presets) &&
      writeFile(folder + "/tovrask-" + kFrame + ".ttl",
                [](std::ostream& out, const std::vector<PresetPorts>&) { writePlugin(out); },
                presets) &&
      writeFile(folder + "/presets-" + kFrame + ".ttl", writePresets, presets);
  return written ? 0 : 1;
}
