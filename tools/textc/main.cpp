// textc: compiles the text sources under a language folder into the game's text tables.
//
//   textc --out FOLDER LANGFOLDER
//
// LANGFOLDER holds one folder per language (ENG, FRE, GER, ITA, SPA) with one source
// "NN.txt" per section; every table "text%02d%02d.lda" goes into --out.

#include "TextTableCompiler.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string outFolder;
    std::string langFolder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            outFolder = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && langFolder.empty()) {
            langFolder = arg;
        } else {
            fprintf(stderr, "textc: unknown argument %s\nusage: textc --out FOLDER LANGFOLDER\n", arg.c_str());
            return 2;
        }
    }
    if (outFolder.empty() || langFolder.empty()) {
        fprintf(stderr, "usage: textc --out FOLDER LANGFOLDER\n");
        return 2;
    }
    std::vector<std::string> written;
    std::string error;
    if (!textc::CompileFolder(langFolder, outFolder, &written, &error)) {
        fprintf(stderr, "textc: %s\n", error.c_str());
        return 1;
    }
    printf("textc: %zu tables\n", written.size());
    return 0;
}
