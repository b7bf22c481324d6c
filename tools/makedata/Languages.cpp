// The game's language files (languages\<Language>.txt, one KEY=text line per language key)
// in five languages, and the engine's French phrase database with its character table and a
// configuration file whose values are phrases of it.
//
// The fonts hold the characters 32 to 221 only, so every text is written in capitals (the
// accented capitals lie in that range, the accented small letters do not).
#include <array>
#include <cstdio>
#include <string>

#include "Makedata.h"
#include "Text.h"

namespace makedata {
namespace {

// Joins a table of key names with five tables of texts by position and writes the outcome as
// language files, followed by the French phrase files and a configuration file. WriteLanguages is
// the entry: it walks kLanguages, lets LanguageFile build and check a whole file in memory, and
// passes it to WriteText if it came back non-empty. The shared state is constant tables whose
// orders have to agree. The number 57 sizes the key names and the texts alike, so a new key means
// raising it and extending the name table and the five text tables at the same position.
constexpr int kKeyCount = 57;
using Texts = std::array<const char*, kKeyCount>;

// Position ties a key to its text: entry 2 is LS_Yes here and YES, OUI, JA, SÍ or SÌ in the text
// tables. Positions 0 to 3 hold the pause and quit texts, 4 to 19 the countries, 20 to 40 the
// menus and 41 to 56 the descriptions. The countries keep one order in both groups, so a
// description lies 37 places after its country's name, such as LS_France at 7 and LS_FranceInfo at
// 44.
const char* const kKeyNames[kKeyCount] = {
    "LS_AYSQuit", "LS_Paused", "LS_Yes", "LS_No", "LS_Croatia", "LS_Denmark", "LS_England", "LS_France",
    "LS_Germany", "LS_Ireland", "LS_Italy", "LS_Netherlands", "LS_Norway", "LS_Poland", "LS_Portugal",
    "LS_Romania", "LS_Russia", "LS_Spain", "LS_Sweden", "LS_Switzerland", "LS_Exhibition", "LS_CupCompetition",
    "LS_KeluSpecialCup", "LS_Options", "LS_LoadSaveGame", "LS_Exit", "LS_Back", "LS_Demonstration", "LS_1Player",
    "LS_2Players", "LS_Audio", "LS_Gameplay", "LS_Visual", "LS_ShowFlags", "LS_AlphaSetting", "LS_English",
    "LS_French", "LS_German", "LS_Spanish", "LS_Italian", "LS_SelectLanguage", "LS_CroatiaInfo",
    "LS_DenmarkInfo", "LS_EnglandInfo", "LS_FranceInfo", "LS_GermanyInfo", "LS_IrelandInfo", "LS_ItalyInfo",
    "LS_NetherlandsInfo", "LS_NorwayInfo", "LS_PolandInfo", "LS_PortugalInfo", "LS_RomaniaInfo",
    "LS_RussiaInfo", "LS_SpainInfo", "LS_SwedenInfo", "LS_SwitzerlandInfo",
};

// The compiler rejects a 58th text but accepts too few: the missing ones become null pointers at
// the end of the array. A text left out in the middle also moves all later ones to the wrong key,
// which no check in LanguageFile can tell from a correct table.
const Texts kEnglish = {
    "ARE YOU SURE YOU WANT TO QUIT?", "PAUSED", "YES", "NO",
    "CROATIA", "DENMARK", "ENGLAND", "FRANCE", "GERMANY", "IRELAND", "ITALY", "NETHERLANDS", "NORWAY", "POLAND",
    "PORTUGAL", "ROMANIA", "RUSSIA", "SPAIN", "SWEDEN", "SWITZERLAND",
    "EXHIBITION", "CUP COMPETITION", "KELU SPECIAL CUP", "OPTIONS", "LOAD / SAVE GAME", "EXIT", "BACK",
    "DEMONSTRATION", "1 PLAYER", "2 PLAYERS", "AUDIO", "GAMEPLAY", "VISUAL", "SHOW FLAGS", "ALPHA SETTING",
    "ENGLISH", "FRANÇAIS", "DEUTSCH", "ESPAÑOL", "ITALIANO", "SELECT LANGUAGE",
    "A PATIENT PASSING SIDE. THE MIDFIELD KEEPS THE BALL, WAITS FOR THE GAP AND STRIKES WHEN THE DEFENCE TIRES.",
    "QUICK ON THE WINGS AND STRONG IN THE AIR. A TEAM THAT IS NEVER BEATEN UNTIL THE FINAL WHISTLE.",
    "A FAST, DIRECT GAME WITH LONG BALLS TO TALL FORWARDS, HARD TACKLES AND A CROWD THAT SINGS ALL MATCH.",
    "ELEGANT TECHNIQUE, QUICK ONE-TWOS AND A DEFENCE THAT GIVES LITTLE AWAY.",
    "DISCIPLINED, FIT AND DANGEROUS AT SET PIECES. THEY NEVER GIVE UP AND RARELY LOSE A SHOOT-OUT.",
    "HARD WORK, HIGH PRESSING AND LONG THROWS INTO THE BOX, BACKED BY SOME OF THE LOUDEST FANS IN EUROPE.",
    "A STEEL DEFENCE AND SHARP COUNTER-ATTACKS. FOR THIS TEAM ONE GOAL IS OFTEN ENOUGH.",
    "EVERY PLAYER CAN ATTACK AND DEFEND. THE BALL NEVER STANDS STILL AND THE FULL BACKS LOVE TO RUN FORWARD.",
    "TALL, STRONG AND WELL ORGANISED, WITH A DIRECT STYLE THAT MAKES THE MOST OF EVERY CROSS.",
    "SOLID AT THE BACK AND SWIFT ON THE BREAK, WITH FORWARDS WHO SHOOT AT EVERY CHANCE.",
    "SKILFUL DRIBBLERS WHO LOVE SHORT PASSES, TRICKS ON THE WING AND SHOTS FROM DISTANCE.",
    "INVENTIVE IN MIDFIELD AND QUICK TO PUNISH A MISTAKE. A DANGEROUS TEAM ON ITS DAY.",
    "PATIENT BUILD-UP, STRONG RUNNERS AND A GOALKEEPER WITH SAFE HANDS.",
    "SHORT PASSING AND LONG SPELLS OF POSSESSION. THEIR MIDFIELD TIRES ANY OPPONENT.",
    "TALL DEFENDERS, HONEST WORK AND DANGEROUS HEADERS FROM EVERY CORNER.",
    "WELL DRILLED, HARD TO BREAK DOWN AND CALM UNDER PRESSURE. NO TEAM FINDS THEM EASY.",
};

// The language names at positions 35 to 39 are the same in all five tables, each in its own
// language, so that players can find theirs whatever language is showing. The accented capitals
// used here fit the font range, for example À is 192, É is 201 and Û is 219.
const Texts kFrench = {
    "VOULEZ-VOUS VRAIMENT QUITTER LE MATCH ?", "PAUSE", "OUI", "NON",
    "CROATIE", "DANEMARK", "ANGLETERRE", "FRANCE", "ALLEMAGNE", "IRLANDE", "ITALIE", "PAYS-BAS", "NORVÈGE",
    "POLOGNE", "PORTUGAL", "ROUMANIE", "RUSSIE", "ESPAGNE", "SUÈDE", "SUISSE",
    "MATCH AMICAL", "COUPE", "COUPE SPÉCIALE KELU", "OPTIONS", "CHARGER / SAUVEGARDER", "QUITTER", "RETOUR",
    "DÉMONSTRATION", "1 JOUEUR", "2 JOUEURS", "SON", "JEU", "AFFICHAGE", "AFFICHER LES DRAPEAUX", "TRANSPARENCE",
    "ENGLISH", "FRANÇAIS", "DEUTSCH", "ESPAÑOL", "ITALIANO", "CHOISIR LA LANGUE",
    "UNE ÉQUIPE PATIENTE. LE MILIEU GARDE LE BALLON, ATTEND L'OUVERTURE ET FRAPPE QUAND LA DÉFENSE FATIGUE.",
    "RAPIDE SUR LES AILES ET FORTE DE LA TÊTE. CETTE ÉQUIPE N'EST JAMAIS BATTUE AVANT LE COUP DE SIFFLET FINAL.",
    "UN JEU RAPIDE ET DIRECT, DE LONGS BALLONS POUR DE GRANDS ATTAQUANTS, DES TACLES DURS ET UN PUBLIC QUI CHANTE.",
    "UNE TECHNIQUE ÉLÉGANTE, DES UNE-DEUX RAPIDES ET UNE DÉFENSE QUI CONCÈDE TRÈS PEU.",
    "DISCIPLINÉE, EN FORME ET DANGEREUSE SUR COUPS DE PIED ARRÊTÉS. ELLE N'ABANDONNE JAMAIS.",
    "DU TRAVAIL, UN PRESSING HAUT ET DE LONGUES TOUCHES DANS LA SURFACE, AVEC DES SUPPORTERS TRÈS BRUYANTS.",
    "UNE DÉFENSE D'ACIER ET DES CONTRE-ATTAQUES TRANCHANTES. UN SEUL BUT SUFFIT SOUVENT.",
    "CHAQUE JOUEUR ATTAQUE ET DÉFEND. LE BALLON NE S'ARRÊTE JAMAIS ET LES ARRIÈRES MONTENT SANS CESSE.",
    "GRANDE, FORTE ET BIEN ORGANISÉE, AVEC UN JEU DIRECT QUI PROFITE DE CHAQUE CENTRE.",
    "SOLIDE EN DÉFENSE ET RAPIDE EN CONTRE, AVEC DES ATTAQUANTS QUI TIRENT À CHAQUE OCCASION.",
    "DES DRIBBLEURS HABILES QUI AIMENT LES PASSES COURTES, LES FEINTES SUR L'AILE ET LES TIRS DE LOIN.",
    "INVENTIVE AU MILIEU ET PROMPTE À PUNIR LA MOINDRE ERREUR. UNE ÉQUIPE DANGEREUSE UN BON JOUR.",
    "UNE CONSTRUCTION PATIENTE, DES COUREURS PUISSANTS ET UN GARDIEN AUX MAINS SÛRES.",
    "PASSES COURTES ET LONGUES PHASES DE POSSESSION. SON MILIEU ÉPUISE TOUS LES ADVERSAIRES.",
    "DE GRANDS DÉFENSEURS, DU TRAVAIL HONNÊTE ET DES TÊTES DANGEREUSES SUR CHAQUE CORNER.",
    "BIEN ORGANISÉE, DIFFICILE À PERCER ET CALME SOUS LA PRESSION. PERSONNE NE LA TROUVE FACILE.",
};

// Ü is character 220, just inside the upper limit of 221, while ß is 223 and would make
// LanguageFile reject the table; hence spellings such as GROSSE. Two descriptions are split over
// two source lines without a comma between the literals, which the compiler joins into one entry.
// A comma there would make one text too many.
const Texts kGerman = {
    "SPIEL WIRKLICH BEENDEN?", "PAUSE", "JA", "NEIN",
    "KROATIEN", "DÄNEMARK", "ENGLAND", "FRANKREICH", "DEUTSCHLAND", "IRLAND", "ITALIEN", "NIEDERLANDE",
    "NORWEGEN", "POLEN", "PORTUGAL", "RUMÄNIEN", "RUSSLAND", "SPANIEN", "SCHWEDEN", "SCHWEIZ",
    "TESTSPIEL", "POKAL", "KELU-SONDERPOKAL", "OPTIONEN", "LADEN / SPEICHERN", "BEENDEN", "ZURÜCK",
    "VORFÜHRUNG", "1 SPIELER", "2 SPIELER", "TON", "SPIEL", "GRAFIK", "FLAGGEN ZEIGEN", "TRANSPARENZ",
    "ENGLISH", "FRANÇAIS", "DEUTSCH", "ESPAÑOL", "ITALIANO", "SPRACHE WÄHLEN",
    "EINE GEDULDIGE MANNSCHAFT. DAS MITTELFELD HÄLT DEN BALL, WARTET AUF DIE LÜCKE UND TRIFFT, WENN DIE ABWEHR "
    "MÜDE WIRD.",
    "SCHNELL ÜBER DIE FLÜGEL UND STARK IM KOPFBALL. DIESES TEAM GIBT BIS ZUM SCHLUSSPFIFF NIE AUF.",
    "EIN SCHNELLES, DIREKTES SPIEL MIT LANGEN BÄLLEN AUF GROSSE STÜRMER, HARTEN ZWEIKÄMPFEN UND LAUTEN FANS.",
    "ELEGANTE TECHNIK, SCHNELLE DOPPELPÄSSE UND EINE ABWEHR, DIE KAUM ETWAS ZULÄSST.",
    "DISZIPLINIERT, FIT UND GEFÄHRLICH BEI STANDARDS. SIE GEBEN NIE AUF UND VERLIEREN SELTEN EIN "
    "ELFMETERSCHIESSEN.",
    "HARTE ARBEIT, HOHES PRESSING UND LANGE EINWÜRFE IN DEN STRAFRAUM, GETRAGEN VON SEHR LAUTEN FANS.",
    "EINE ABWEHR AUS STAHL UND SCHARFE KONTER. OFT REICHT DIESEM TEAM EIN EINZIGES TOR.",
    "JEDER SPIELER KANN ANGREIFEN UND VERTEIDIGEN. DER BALL STEHT NIE STILL, DIE AUSSENVERTEIDIGER STÜRMEN MIT.",
    "GROSS, STARK UND GUT ORGANISIERT, MIT EINEM DIREKTEN STIL, DER JEDE FLANKE NUTZT.",
    "HINTEN SICHER UND SCHNELL IM KONTER, MIT STÜRMERN, DIE BEI JEDER CHANCE SCHIESSEN.",
    "GESCHICKTE DRIBBLER, DIE KURZE PÄSSE, TRICKS AUF DEM FLÜGEL UND FERNSCHÜSSE LIEBEN.",
    "EINFALLSREICH IM MITTELFELD UND SCHNELL, JEDEN FEHLER ZU BESTRAFEN. AN GUTEN TAGEN GEFÄHRLICH.",
    "GEDULDIGER SPIELAUFBAU, STARKE LÄUFER UND EIN TORWART MIT SICHEREN HÄNDEN.",
    "KURZPASSSPIEL UND LANGER BALLBESITZ. IHR MITTELFELD ERMÜDET JEDEN GEGNER.",
    "GROSSE VERTEIDIGER, EHRLICHE ARBEIT UND GEFÄHRLICHE KOPFBÄLLE NACH JEDER ECKE.",
    "GUT EINGESTELLT, SCHWER ZU KNACKEN UND RUHIG UNTER DRUCK. KEIN GEGNER HAT ES LEICHT.",
};

// The opening ¿ is character 191 and Ñ is 209, so both pass the font check. The limits count bytes
// after the conversion, where an accented capital is one byte: SÍ has a size of 2 and takes 3
// bytes of the text pool.
const Texts kSpanish = {
    "¿SEGURO QUE QUIERES SALIR DEL PARTIDO?", "PAUSA", "SÍ", "NO",
    "CROACIA", "DINAMARCA", "INGLATERRA", "FRANCIA", "ALEMANIA", "IRLANDA", "ITALIA", "PAÍSES BAJOS", "NORUEGA",
    "POLONIA", "PORTUGAL", "RUMANÍA", "RUSIA", "ESPAÑA", "SUECIA", "SUIZA",
    "AMISTOSO", "COPA", "COPA ESPECIAL KELU", "OPCIONES", "CARGAR / GUARDAR", "SALIR", "ATRÁS",
    "DEMOSTRACIÓN", "1 JUGADOR", "2 JUGADORES", "SONIDO", "JUEGO", "GRÁFICOS", "MOSTRAR BANDERAS",
    "TRANSPARENCIA", "ENGLISH", "FRANÇAIS", "DEUTSCH", "ESPAÑOL", "ITALIANO", "ELEGIR IDIOMA",
    "UN EQUIPO PACIENTE. EL CENTRO DEL CAMPO GUARDA EL BALÓN, ESPERA EL HUECO Y GOLPEA CUANDO LA DEFENSA SE CANSA.",
    "RÁPIDO POR LAS BANDAS Y FUERTE POR ARRIBA. NUNCA SE RINDE HASTA EL PITIDO FINAL.",
    "JUEGO RÁPIDO Y DIRECTO, BALONES LARGOS A DELANTEROS ALTOS, ENTRADAS DURAS Y UNA AFICIÓN QUE CANTA SIN PARAR.",
    "TÉCNICA ELEGANTE, PAREDES RÁPIDAS Y UNA DEFENSA QUE CONCEDE MUY POCO.",
    "DISCIPLINADO, EN FORMA Y PELIGROSO A BALÓN PARADO. NUNCA SE RINDE Y RARA VEZ PIERDE UNA TANDA DE PENALTIS.",
    "TRABAJO DURO, PRESIÓN ALTA Y SAQUES DE BANDA LARGOS AL ÁREA, CON UNA AFICIÓN MUY RUIDOSA.",
    "UNA DEFENSA DE ACERO Y CONTRAATAQUES AFILADOS. A MENUDO LE BASTA CON UN GOL.",
    "CADA JUGADOR ATACA Y DEFIENDE. EL BALÓN NUNCA SE DETIENE Y LOS LATERALES SUBEN SIN CESAR.",
    "ALTO, FUERTE Y BIEN ORGANIZADO, CON UN ESTILO DIRECTO QUE APROVECHA CADA CENTRO.",
    "SÓLIDO ATRÁS Y VELOZ AL CONTRAATAQUE, CON DELANTEROS QUE DISPARAN EN CADA OCASIÓN.",
    "REGATEADORES HÁBILES QUE AMAN LOS PASES CORTOS, LOS TRUCOS EN LA BANDA Y LOS TIROS LEJANOS.",
    "INGENIOSO EN EL CENTRO DEL CAMPO Y RÁPIDO PARA CASTIGAR CUALQUIER ERROR.",
    "ELABORACIÓN PACIENTE, CORREDORES FUERTES Y UN PORTERO CON MANOS SEGURAS.",
    "PASES CORTOS Y LARGAS FASES DE POSESIÓN. SU CENTRO DEL CAMPO AGOTA A CUALQUIER RIVAL.",
    "DEFENSAS ALTOS, TRABAJO HONRADO Y REMATES DE CABEZA PELIGROSOS EN CADA CÓRNER.",
    "BIEN ORGANIZADO, DIFÍCIL DE SUPERAR Y TRANQUILO BAJO PRESIÓN. NINGÚN RIVAL LO TIENE FÁCIL.",
};

// The countries follow the key order and not the Italian alphabet: INGHILTERRA comes before
// FRANCIA because LS_England comes before LS_France. Sorting them would put the wrong names and
// descriptions beside the teams.
const Texts kItalian = {
    "VUOI DAVVERO USCIRE DALLA PARTITA?", "PAUSA", "SÌ", "NO",
    "CROAZIA", "DANIMARCA", "INGHILTERRA", "FRANCIA", "GERMANIA", "IRLANDA", "ITALIA", "PAESI BASSI", "NORVEGIA",
    "POLONIA", "PORTOGALLO", "ROMANIA", "RUSSIA", "SPAGNA", "SVEZIA", "SVIZZERA",
    "AMICHEVOLE", "COPPA", "COPPA SPECIALE KELU", "OPZIONI", "CARICA / SALVA", "ESCI", "INDIETRO",
    "DIMOSTRAZIONE", "1 GIOCATORE", "2 GIOCATORI", "AUDIO", "GIOCO", "GRAFICA", "MOSTRA BANDIERE", "TRASPARENZA",
    "ENGLISH", "FRANÇAIS", "DEUTSCH", "ESPAÑOL", "ITALIANO", "SCEGLI LA LINGUA",
    "UNA SQUADRA PAZIENTE. IL CENTROCAMPO TIENE PALLA, ASPETTA IL VARCO E COLPISCE QUANDO LA DIFESA SI STANCA.",
    "VELOCE SULLE FASCE E FORTE DI TESTA. NON SI ARRENDE MAI FINO AL FISCHIO FINALE.",
    "GIOCO VELOCE E DIRETTO, PALLE LUNGHE PER ATTACCANTI ALTI, CONTRASTI DURI E UN PUBBLICO CHE CANTA SEMPRE.",
    "TECNICA ELEGANTE, UNO-DUE RAPIDI E UNA DIFESA CHE CONCEDE POCHISSIMO.",
    "DISCIPLINATA, IN FORMA E PERICOLOSA SUI CALCI PIAZZATI. NON MOLLA MAI E PERDE DI RADO AI RIGORI.",
    "LAVORO DURO, PRESSING ALTO E LUNGHE RIMESSE IN AREA, CON TIFOSI RUMOROSISSIMI.",
    "UNA DIFESA D'ACCIAIO E CONTROPIEDI TAGLIENTI. SPESSO BASTA UN SOLO GOL.",
    "OGNI GIOCATORE ATTACCA E DIFENDE. LA PALLA NON STA MAI FERMA E I TERZINI SPINGONO SEMPRE.",
    "ALTA, FORTE E BEN ORGANIZZATA, CON UN GIOCO DIRETTO CHE SFRUTTA OGNI CROSS.",
    "SOLIDA DIETRO E RAPIDA IN CONTROPIEDE, CON ATTACCANTI CHE TIRANO A OGNI OCCASIONE.",
    "DRIBBLATORI ABILI CHE AMANO I PASSAGGI CORTI, I NUMERI SULLA FASCIA E I TIRI DA LONTANO.",
    "FANTASIOSA A CENTROCAMPO E PRONTA A PUNIRE OGNI ERRORE. PERICOLOSA NELLE GIORNATE BUONE.",
    "COSTRUZIONE PAZIENTE, CORRIDORI POTENTI E UN PORTIERE DALLE MANI SICURE.",
    "PASSAGGI CORTI E LUNGHI POSSESSI PALLA. IL SUO CENTROCAMPO SFINISCE OGNI AVVERSARIO.",
    "DIFENSORI ALTI, LAVORO ONESTO E COLPI DI TESTA PERICOLOSI SU OGNI CALCIO D'ANGOLO.",
    "BEN ORGANIZZATA, DIFFICILE DA SUPERARE E CALMA SOTTO PRESSIONE. NESSUNO LA TROVA FACILE.",
};

// One output file: its texts, and the word that serves both as the file's base name and as the
// language's name in error messages.
struct Language {
  const char* file;
  // Points at one of the constant tables above, which live as long as the program, so there is
  // nothing to release.
  const Texts* texts;
};

// A further language needs its own text table and one row here; the loop in WriteLanguages picks
// it up from the array's size.
const Language kLanguages[] = {
    {"English", &kEnglish}, {"French", &kFrench}, {"German", &kGerman}, {"Spanish", &kSpanish}, {"Italian", &kItalian},
};

// The game keeps one language's texts, each with its terminator, in a pool of 4096 bytes.
constexpr size_t kTextPool = 4096;
// A country description must fit the team selection's text window (about six lines).
constexpr size_t kLongestInfo = 170;
// The index of LS_CroatiaInfo, from which all remaining keys are descriptions. It has to move when
// a key is inserted before that one, or the length limit would apply to the wrong texts.
constexpr int kFirstInfo = 41;

// The file's text, or an empty text (with a message) when a text breaks the game's limits.
std::string LanguageFile(const Language& language) {
  // Grows by one line per key, but reaches the caller only if all keys pass; an early return gives
  // up the lines collected so far.
  std::string text;
  // Counts what the texts will occupy in the game's memory, which differs from the size of the
  // file because the key names and equals signs are left out.
  size_t pool = 0;
  for (int key = 0; key < kKeyCount; key++) {
    // Converted before any check, since the font range and the lengths below are about single-byte
    // characters and not about the bytes of the source literal.
    const std::string value = Windows1252((*language.texts)[key]);
    for (const char c : value) {
      // Plain char may be signed, in which case É (201) would read as -55 and fail the test
      // against 32. The cast gives the value from 0 to 255 that the limits mean.
      const unsigned char byte = static_cast<unsigned char>(c);
      // The lower bound also keeps line breaks and tabs out, so a text cannot split its KEY=text
      // line in two.
      if (byte < 32 || byte > 221) {
        std::fprintf(stderr, "makedata: %s %s has a character the fonts lack\n", language.file, kKeyNames[key]);
        return "";
      }
    }
    // An empty text passes the character loop untouched and is caught here. The length limit
    // covers the descriptions from position 41 on, and one of exactly 170 characters is still
    // accepted. Menu texts have no limit of their own beyond the shared pool.
    if (value.empty() || (key >= kFirstInfo && value.size() > kLongestInfo)) {
      std::fprintf(stderr, "makedata: %s %s is empty or too long\n", language.file, kKeyNames[key]);
      return "";
    }
    // The extra byte is the terminator: YES adds 4.
    pool += value.size() + 1;
    // The finished line looks like LS_Yes=YES.
    text += std::string(kKeyNames[key]) + "=" + value + "\n";
  }
  // Checked after the loop so that the message can give the full size needed. A total of exactly
  // 4096 still fits.
  if (pool > kTextPool) {
    std::fprintf(stderr, "makedata: the %s texts need %zu bytes\n", language.file, pool);
    return "";
  }
  // A successful result holds 57 lines and so cannot be empty, which lets the caller take an empty
  // string as failure.
  return text;
}

// The engine's phrase database for "-french": phrase, length note, context, translation.
// Small accented letters become plain letters through the character table, since the fonts
// have no cells for them.
const char* const kFrenchDatabase[][3] = {
    {"Welcome to the match", "Frontend", "Bienvenue au match"},
    {"Welcome to the match", "Menu", "Bonjour"},
    {"Home; Away", "Frontend", "Domicile; Extérieur"},
    {"Kick-off", "Unspecified", "Coup d'envoi"},
};

// Builds one line per entry with four fields parted by tabs. The array's columns are phrase,
// context and translation; the length note is the same for all lines and is put in second place
// here. A tab or line break inside an entry would shift the fields. The first phrase occurs twice
// with different translations, so phrase and context together tell the entries apart.
std::string FrenchDatabase() {
  std::string text;
  // The phrases must stay spelled as in kTranslatedConfig, whose marked values refer to them. The
  // context is copied without conversion and therefore has to be plain ASCII.
  for (const auto& entry : kFrenchDatabase)
    text += Windows1252(entry[0]) + "\t1024 Characters\t" + entry[1] + "\t" + Windows1252(entry[2]) + "\n";
  return text;
}

// Gives one line per accented letter, the letter itself followed by the decimal code of its plain
// form in square brackets. For é that is é[101], 101 being the letter e, so the é of Extérieur
// ends up as a character the fonts hold.
std::string FrenchCharacterTable() {
  // The codes are strings because they are copied into the text as they stand. Capitals need no
  // rows, as their accented forms lie inside the font range.
  const char* const lines[][2] = {
      {"à", "97"}, {"â", "97"}, {"ä", "97"}, {"ç", "99"}, {"é", "101"}, {"è", "101"}, {"ê", "101"}, {"ë", "101"},
      {"î", "105"}, {"ï", "105"}, {"ô", "111"}, {"ö", "111"}, {"ù", "117"}, {"û", "117"}, {"ü", "117"},
      {"ÿ", "121"},
  };
  std::string text;
  // The letter is converted so that the table holds the same single byte that FrenchDatabase
  // writes for it; otherwise the two files would not match.
  for (const auto& line : lines) text += Windows1252(line[0]) + "[" + line[1] + "]\n";
  return text;
}

// Marked phrases are translated before the file is parsed; their blanks become underscores.
const char kTranslatedConfig[] =
    "; Values written as marked phrases come from the language database chosen at start-up.\n"
    "\\[#Frontend\\]\n"
    "KeluFootball\n{\n  Phrases\n  {\n"
    "    Welcome \\[Welcome to the match\\]\n"
    "    Result \\[Home; Away\\]\n"
    "    KickOff \\[Kick-off\\]\n"
    "    Plain Kelu\n"
    "  }\n}\n";

// Returns true only if all files were built and written. A failing language does not stop the
// others, so one run reports the problems of all five tables.
bool WriteLanguages(const std::filesystem::path& out) {
  bool ok = true;
  for (const Language& language : kLanguages) {
    const std::string text = LanguageFile(language);
    // The old value of ok stands last on purpose: put first, it would skip the write for all
    // languages after the first failure. The test for an empty text comes before WriteText so that
    // a rejected table does not produce an empty file.
    ok = !text.empty() && WriteText(out, std::string("Data/languages/") + language.file + ".txt", text) && ok;
  }
  // Here too ok comes last, so these files are still attempted after a language has failed. Among
  // the three themselves the first failed write ends the chain and the later ones are left out.
  return WriteText(out, "languages/040c-french/french.new.lang", FrenchDatabase()) &&
         WriteText(out, "languages/040c-french/french.cct", FrenchCharacterTable()) &&
         WriteText(out, "Data/languages/translated.cfg", kTranslatedConfig) && ok;
}

// WriteLanguages has internal linkage and no caller in this file, so this line is its one link to
// the rest of the tool.
MAKEDATA_WRITER("languages", WriteLanguages);

}  // namespace
}  // namespace makedata
