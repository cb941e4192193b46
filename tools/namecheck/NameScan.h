#pragma once
// Finds the data names that C++ source asks the game's loaders for by a fixed name: a
// string literal, or a named string constant ("constexpr const char* kMovie = ..." or a
// "#define NAME ...") passed to one of the loaders below. Names built at run time
// (formatted, read from data, chosen by a condition) are not fixed and are left out.
//
// The loaders, by the name they are called with:
//   archive          StreamArchive, StreamArchiveToSlot, LoadArchive, ReferenceArchive, and
//                    the missions' SetTargetArchive, SetMissionArchive and SetMapArchive
//                    (which name the archive streamed later): the first argument (a
//                    bank's StreamArchive too)
//   sample archive   SoundArcBank_c::StreamArchive: the second argument (after the bank)
//   movie            LoadOwnMovie, LoadClip, SetIntroMovie, SetHitClip: the first argument;
//                    any other Load call whose later argument is a bank (the movie loaders
//                    take their movie names first and the archive bank after them): each
//                    argument before that bank
//   movie sound bank a movie of those loaders whose call has a sound bank after the
//                    movie names (an argument that says "sound", any case): the bank
//                    named after the movie, NAME_sfx
//   speech           SpeechBank::Reference: the first argument
//   tip              PlayAudioTip, TriggerAudioTip: the first argument

#include <map>
#include <string>
#include <vector>

namespace namescan {

enum class Kind { ARCHIVE, SAMPLE_ARCHIVE, MOVIE, SPEECH, TIP, MOVIE_SOUNDS };

const char* KindName(Kind kind);

struct FixedName {
    Kind kind;
    std::string name;
    std::string file;
    int line = 0;
};

// The text with every comment turned to spaces (line breaks kept), string and character
// literals left as they are.
std::string StripComments(const std::string& text);

// The string constants a source defines: name to value ("kMovie" to "QUAD_DMG"). A
// variable or member that is not declared const is set at run time and is left out.
std::map<std::string, std::string> StringConstants(const std::string& code);

// Constants of every file, for names a header defines: a name defined with one value only.
class ConstantTable {
public:
    void Add(const std::map<std::string, std::string>& constants);
    // The value of a name the file does not define itself; false when unknown or defined
    // with different values.
    bool Find(const std::string& name, std::string* value) const;

private:
    std::map<std::string, std::vector<std::string>> m_Values;
};

// The fixed names a file's text asks for (its own constants first, then the table's).
std::vector<FixedName> ScanSource(const std::string& text, const std::string& file, const ConstantTable& shared);

} // namespace namescan
