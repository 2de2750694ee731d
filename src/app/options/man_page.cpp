/*
 * Builds the manual page as one string of roff, section by section. The prose is written with its
 * roff escapes already in place, while each name, value and help text from the option table passes
 * through roff() first. Only the OPTIONS section follows the table; the sections on the console,
 * files and environment are fixed text and have to be kept in step by hand.
 */
#include "app/options/man_page.h"

#include <string_view>

#include "app/options/option_table.h"

namespace app {
namespace {

// roff reads a backslash as an escape and a hyphen as a typographic one; a line that starts
// with '.' or '\'' would be a request.
std::string roff(std::string_view text) {
  // For example, --data-dir comes out as \-\-data\-dir here.
  std::string out;
  for (const char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  // \& prints nothing but moves the dot or quote off the line's start. Only the first character is
  // checked, so the text must be a single line.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

std::string manPage() {
  std::string m;
  m += ".TH KESTRUNE 6 \"\" \"kestrune " + std::string(gameVersion()) + "\" \"Games\"\n";
  m += ".SH NAME\nkestrune \\- steer a ball through an endless bending tunnel\n";
  m += ".SH SYNOPSIS\n.B kestrune\n[\\fIOPTION\\fR]...\n";
  m += ".SH DESCRIPTION\n"
       "An endless runner: steer a ball around the wall of a tunnel that bends up, down and sideways. "
       "The speed rises at every section break and touching an obstacle ends the run; the distance "
       "travelled is the score and the best one is kept as the record.\n"
       ".PP\n"
       "Left and Right (or A and D) steer, Space pauses, a mouse click acts as a touch, F11 or Alt+Enter "
       "switch fullscreen, and a game controller's left stick or d\\-pad steers.\n";
  m += ".SH OPTIONS\n";
  for (const OptionInfo& o : optionTable()) {
    // .TP takes the next line as the tag and what follows as its indented text, so name and value
    // share a line: --seconds gives .B \-\-seconds \fIS\fR there.
    m += ".TP\n.B " + roff(o.name);
    if (!o.value.empty()) m += " \\fI" + roff(o.value) + "\\fR";
    m += "\n" + roff(o.help) + ".\n";
  }
  // The doubled escapes end up as a printed backslash, so the reader sees step
  // 60\nsnapshot\nquit\n in the example, and .nf and .fi keep that line unfilled.
  m += ".SH CONSOLE\n"
       "With \\fB\\-\\-console\\fR the game reads one command per line from standard input and answers each "
       "with one JSON line on standard output, for example:\n"
       ".PP\n.nf\nprintf 'step 60\\ensnapshot\\enquit\\en' | kestrune \\-\\-headless \\-\\-console\n.fi\n"
       ".PP\n"
       "Commands include \\fBstep\\fR \\fIN\\fR, \\fBwait\\fR \\fIS\\fR, \\fBsnapshot\\fR, \\fBnode\\fR \\fIPATH\\fR, "
       "\\fBstore\\fR, \\fBkey\\fR, \\fBaxis\\fR, \\fBtap\\fR, \\fBclick\\fR, \\fBhost\\fR and \\fBquit\\fR.\n";
  m += ".SH FILES\n"
       ".TP\n.I ~/.config/kestrune/config.toml\n"
       "The settings; every key is optional. \\fBkestrune \\-\\-write\\-config\\fR writes one with every key, "
       "its default and a comment.\n"
       ".TP\n.I ~/.local/share/kestrune/\n"
       "The saved data: record, lives, crystals and balls.\n"
       ".TP\n.I /usr/share/kestrune/config.example.toml\n"
       "The commented settings file that \\fB\\-\\-write\\-config\\fR copies.\n";
  m += ".SH ENVIRONMENT\n"
       ".TP\n.B XDG_CONFIG_HOME\nWhere the settings folder lives (default \\fI~/.config\\fR).\n"
       ".TP\n.B XDG_DATA_HOME\nWhere the saved data folder lives (default \\fI~/.local/share\\fR).\n"
       ".TP\n.B KESTRUNE_ASSETS\nA folder searched for the game's data files before the installed ones.\n";
  m += ".SH NOTES\n"
       "An error about the advert set-up is logged at every start; on the desktop there are no adverts, so it "
       "is expected and harmless.\n";
  return m;
}

}  // namespace app
