/*
 * Builds the songs and the configuration text shared by the driver tests, and converts songs in
 * memory to obtain the results a run is compared with. Failures here throw, so a test stops at its
 * broken setup instead of comparing against a useless result.
 */
#include "driver_fixture.h"

#include <stdexcept>
#include <sys/stat.h>

const std::string kUsage =
    "\nostrel filename[.mid or .std or .mff] [switches]\n"
    "  [switches] /En    : Reverb (0<=n<=255)  default(/e90) \n"
    "             /Cn1,n2: Chorus (0<=n1<=255,0<=n2<=12) default(/c110,4) \n"
    "             /Vn    : Main volume (all part).  default(/v0)\n"
    "             /Dn    : Main volume (drum part).  default(/d0)\n"
    "             //XXXX : Configulation file.  default(//rzk.cfg) \n";

namespace {
// Program 0 on PCM 1; the drum key 36 on PCM 2, the keys below it on PCM 0.
std::string test_config()
{
    std::string text = "; test voices\n*program\n1 1 1 0 0 0\n*drum\n";
    for (int key = 0; key < 36; ++key)
        text += "0 1 0 0 64\n";
    return text + "2 1 36 0 64\n*pcmfile\n1 piano.pcm\n2 kick.pcm\n";
}
}

// Computed during static initialization. Globals in other source files must not be built from it,
// as the order between files is not fixed.
const std::string kConfig = test_config();

Bytes empty_song()
{
    return smf_file(1, 480, {TrackBuilder().end()});
}

Bytes tune(int key, int tracks)
{
    std::vector<TrackBuilder> list;
    // Track t plays key + t, so tune(62, 2) has the notes 62 and 63. Status 0x99 is channel 10,
    // the drum channel.
    for (int t = 0; t < tracks; ++t)
        list.push_back(TrackBuilder()
                           .event(0, {0x90, key + t, 100})
                           .event(480, {0x80, key + t, 0})
                           .event(0, {0x99, 36, 90})
                           .event(240, {0x89, 36, 0})
                           .end());
    return smf_file(1, 480, list);
}

Converted convert_here(const Bytes& smf, const ConversionSettings& settings, const std::string& config_text)
{
    Converted result = convert(smf, config_text, settings);
    if (result.fatal)
        throw std::runtime_error("the fixture does not convert: " + result.console);
    return result;
}

void make_directory(const TempDir& dir, const std::string& name)
{
    // An existing directory is an error too.
    if (mkdir(dir.file(name).c_str(), 0755) != 0)
        throw std::runtime_error("cannot create " + dir.file(name));
}
