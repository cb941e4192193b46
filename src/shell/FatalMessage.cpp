/*
 * Looks up start-up error texts by number and language, and keeps one formatted text pending until
 * it is replaced or cleared. SetFatalMessage takes the English text from GetFatalMessageText,
 * expands its arguments in a fixed buffer and copies the result into a CString, which
 * GetPendingFatalMessage then exposes as a plain pointer.
 */
#include "shell/FatalMessage.h"

#include "platform/mfc/Mfc.h"

#include <cstdarg>
#include <cstdio>

namespace {
// In the table below, a literal is split after a hex escape when the next letter is itself a hex
// digit: in "\xE9" "cessite" the c would otherwise be read as part of the escape.
constexpr int kLanguages = 5;
constexpr int kMessages = 7;

// [language][id - 1]
const char* const kTexts[kLanguages][kMessages] = {
    {
        "Gravonne requires a DirectX9 compatible graphics card",
        "Not enough video memory for selected display resolution.",
        "Error initializing sound hardware",
        "Gravonne requires virtual memory to be enabled",
        "Gravonne requires 256 or more colours",
        "Unspecified Direct3D error. Please check your video card drivers are up to date from your "
        "manufacturer's website.",
        "A game file is missing or damaged: %s",
    },
    {
        "Gravonne n\xE9" "cessite une carte graphique compatible DirectX9",
        "M\xE9moire vid\xE9o insuffisante pour la r\xE9solution choisie.",
        "Erreur d'initialisation du mat\xE9riel audio",
        "Gravonne n\xE9" "cessite que la m\xE9moire virtuelle soit activ\xE9" "e",
        "Gravonne n\xE9" "cessite 256 couleurs ou plus",
        "Erreur Direct3D non sp\xE9" "cifi\xE9" "e. V\xE9rifiez que les pilotes de votre carte vid\xE9o sont \xE0 "
        "jour sur le site de son fabricant.",
        "Un fichier du jeu est manquant ou endommag\xE9: %s",
    },
    {
        "Gravonne ben\xF6tigt eine DirectX9-kompatible Grafikkarte",
        "Nicht genug Grafikspeicher f\xFCr die gew\xE4hlte Aufl\xF6sung.",
        "Fehler beim Starten der Soundhardware",
        "Gravonne ben\xF6tigt aktivierten virtuellen Speicher",
        "Gravonne ben\xF6tigt 256 oder mehr Farben",
        "Unbekannter Direct3D-Fehler. Bitte pr\xFC" "fen Sie, ob Ihre Grafikkartentreiber auf dem neuesten Stand "
        "sind.",
        "Eine Spieldatei fehlt oder ist besch\xE4" "digt: %s",
    },
    {
        "Gravonne richiede una scheda grafica compatibile con DirectX9",
        "Memoria video insufficiente per la risoluzione scelta.",
        "Errore di inizializzazione dell'hardware audio",
        "Gravonne richiede che la memoria virtuale sia attivata",
        "Gravonne richiede 256 o pi\xF9 colori",
        "Errore Direct3D non specificato. Verificare che i driver della scheda video siano aggiornati.",
        "Un file del gioco \xE8 mancante o danneggiato: %s",
    },
    {
        "Gravonne necesita una tarjeta gr\xE1" "fica compatible con DirectX9",
        "No hay memoria de v\xED" "deo suficiente para la resoluci\xF3n elegida.",
        "Error al iniciar el hardware de sonido",
        "Gravonne necesita que la memoria virtual est\xE9 activada",
        "Gravonne necesita 256 colores o m\xE1s",
        "Error de Direct3D no especificado. Compruebe que los controladores de su tarjeta de v\xED" "deo est\xE1n "
        "actualizados.",
        "Falta un archivo del juego o est\xE1 da\xF1" "ado: %s",
    },
};

CString g_PendingMessage;
char g_FormatBuffer[512];
} // namespace

// Ids start at 1 and languages at 0, so id 7 in language 0 is kTexts[0][6]. The text comes back
// unformatted, with any %s still in it.
const char* GetFatalMessageText(int id, int language) {
    if (id < 1 || id > kMessages || language < 0 || language >= kLanguages) {
        return nullptr;
    }
    return kTexts[language][id - 1];
}

// The arguments must match the placeholders of the text: id 7 needs one C string, the other ids
// take none.
void SetFatalMessage(int id, ...) {
    const char* text = GetFatalMessageText(id, 0);
    if (!text) {
        return;
    }
    va_list args;
    va_start(args, id);
    // Output is cut to 511 characters plus the terminator, so a long file name shortens the
    // message.
    vsnprintf(g_FormatBuffer, sizeof(g_FormatBuffer), text, args);
    va_end(args);
    g_PendingMessage = g_FormatBuffer;
}

// The pointer refers to the CString's own storage; use it before the next set or clear.
const char* GetPendingFatalMessage() { return g_PendingMessage; }
void ClearPendingFatalMessage() { g_PendingMessage.Empty(); }
