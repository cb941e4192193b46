#include "shell/ClipNames.h"

#include "core/DebugPrint.h"
#include "platform/win32/Crt.h"

#include <cstdio>
#include <cstring>

namespace {
// The fixed clips (cut-scenes, intro, outro, sting) and the gallery's clips: three
// outfits for each of seventeen models and a single clip for one more, all sorted
// by name; the file names number the rows.
const ClipNameRow kClips[] = {
    {"abbydenim", "000.dat"},      {"abbyevening", "001.dat"},    {"abbyoveralls", "002.dat"},
    {"belladenim", "003.dat"},     {"bellaevening", "004.dat"},   {"bellaoveralls", "005.dat"},
    {"carladenim", "006.dat"},     {"carlaevening", "007.dat"},   {"carlaoveralls", "008.dat"},
    {"cleo", "009.dat"},           {"coradenim", "010.dat"},      {"coraevening", "011.dat"},
    {"coraoveralls", "012.dat"},   {"cutscene1", "013.dat"},      {"cutscene2", "014.dat"},
    {"daisydenim", "015.dat"},     {"daisyevening", "016.dat"},   {"daisyoveralls", "017.dat"},
    {"elenadenim", "018.dat"},     {"elenaevening", "019.dat"},   {"elenaoveralls", "020.dat"},
    {"intro", "021.dat"},          {"jadedenim", "022.dat"},      {"jadeevening", "023.dat"},
    {"jadeoveralls", "024.dat"},   {"kiradenim", "025.dat"},      {"kiraevening", "026.dat"},
    {"kiraoveralls", "027.dat"},   {"loladenim", "028.dat"},      {"lolaevening", "029.dat"},
    {"lolaoveralls", "030.dat"},   {"miadenim", "031.dat"},       {"miaevening", "032.dat"},
    {"miaoveralls", "033.dat"},    {"ninadenim", "034.dat"},      {"ninaevening", "035.dat"},
    {"ninaoveralls", "036.dat"},   {"olgadenim", "037.dat"},      {"olgaevening", "038.dat"},
    {"olgaoveralls", "039.dat"},   {"outro", "040.dat"},          {"pauladenim", "041.dat"},
    {"paulaevening", "042.dat"},   {"paulaoveralls", "043.dat"},  {"rosadenim", "044.dat"},
    {"rosaevening", "045.dat"},    {"rosaoveralls", "046.dat"},   {"saradenim", "047.dat"},
    {"saraevening", "048.dat"},    {"saraoveralls", "049.dat"},   {"sting", "050.dat"},
    {"tinadenim", "051.dat"},      {"tinaevening", "052.dat"},    {"tinaoveralls", "053.dat"},
    {"veradenim", "054.dat"},      {"veraevening", "055.dat"},    {"veraoveralls", "056.dat"},
};
constexpr int kClipCount = sizeof(kClips) / sizeof(kClips[0]);
static_assert(kClipCount == 57, "the clip table has 57 rows");

char g_ClipFileName[64];
} // namespace

const ClipNameRow* GetClipNameTable(int* count) {
    if (count) {
        *count = kClipCount;
    }
    return kClips;
}

const char* GetClipFileName(const char* clipName) {
    if (!clipName) {
        g_ClipFileName[0] = '\0';
        return g_ClipFileName;
    }
    for (const ClipNameRow& row : kClips) {
        if (_stricmp(clipName, row.clip) == 0) {
            snprintf(g_ClipFileName, sizeof(g_ClipFileName), "%s", row.file);
            return g_ClipFileName;
        }
    }
    // Clip names come from data: one that could reach another folder is refused.
    if (strchr(clipName, '/') || strchr(clipName, '\\') || strstr(clipName, "..")) {
        DebugPrint("WARNING: clip name with a folder in it, ignored: %.80s\n", clipName);
        g_ClipFileName[0] = '\0';
        return g_ClipFileName;
    }
    // Name + ".mpg" must fit the buffer; a longer name is refused rather than cut.
    if (strlen(clipName) + 4 >= sizeof(g_ClipFileName)) {
        DebugPrint("WARNING: clip name too long, ignored: %.80s\n", clipName);
        g_ClipFileName[0] = '\0';
        return g_ClipFileName;
    }
    snprintf(g_ClipFileName, sizeof(g_ClipFileName), "%s.mpg", clipName);
    return g_ClipFileName;
}
