/*
 * Plans and carries out batch renames. UmbenennenPlanen turns each path into an old/new pair by
 * one rule, counting positions in code points. DateienUmbenennenAusfuehren first uses the journal
 * to finish earlier interrupted renames in each folder, then picks the plans that may run. Under a
 * written journal it moves files whose names other plans want to temporary names, then renames
 * each file from its current name and deletes the journals no longer needed.
 * UmbenennenLaufBeginnen and UmbenennenLaufBeenden write the log's start and end around a run.
 */
#include "workbench/Umbenennen.h"

#include <map>
#include <set>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/DatumZeit.h"
#include "foundation/Protokoll.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/io/BildMetadaten.h"
#include "imaging/io/DateiAtomar.h"
#include "imaging/view/BildAnsicht.h"
#include "workbench/SerienText.h"
#include "workbench/UmbenennenJournal.h"

namespace fs = std::filesystem;

namespace {

// A function-local static, set by SetUmbenennenPhasenHook. It is called once per run, between the
// freeing phase and the final renames, when it holds a target.
std::function<void()>& phasenHook() {
    static std::function<void()> hook;
    return hook;
}

// Strips spaces only, not tabs: "  ab " gives "ab", and a text of spaces gives "".
std::string trimmen(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Pads the magnitude with zeros and puts the sign in front: (-7, 3) gives "-007". A number longer
// than stellen is not cut: (1234, 2) gives "1234".
std::string nummer(long long v, int stellen) {
    std::string z = std::to_string(v < 0 ? -v : v);
    while (static_cast<int>(z.size()) < stellen) z.insert(z.begin(), '0');
    return v < 0 ? "-" + z : z;
}

// Why a file name cannot be used ("" when it can).
std::string nameUngueltig(const std::string& name) {
    // Only these cases are caught; a name that passes here can still be refused by the rename
    // itself.
    if (name.empty() || name == "." || name == "..") return "the new name is empty or a folder";
    if (name.find('/') != std::string::npos) return "the new name holds \"/\"";
    if (name.find('\0') != std::string::npos) return "the new name holds a NUL character";
    return {};
}

bool istDatum(const std::string& d) {
    // Accepts exactly 15 characters, with '_' at index 8 and digits everywhere else, the shape
    // AufnahmeZeit produces.
    if (d.size() != 15 || d[8] != '_') return false;
    for (size_t i = 0; i < d.size(); ++i)
        if (i != 8 && (d[i] < '0' || d[i] > '9')) return false;
    return true;
}

}  // namespace

void SetUmbenennenPhasenHook(std::function<void()> hook) { phasenHook() = std::move(hook); }

std::string AufnahmeZeit(const std::string& path) {
    BildMetadaten md;
    std::string fehler;
    if (!ReadMetadata(path, md, fehler)) return {};
    std::string d = trimmen(md.dateTimeOriginal);
    while (!d.empty() && (d.back() == '\0' || d.back() == ' ')) d.pop_back();
    std::string out;
    // Spaces become '_' and colons are dropped. So the EXIF form of 4, 2 and 2 digits, a space and
    // three colon-separated pairs becomes 8 digits, '_' and 6 digits; any other value yields "".
    for (char c : d) {
        if (c == ' ')
            out.push_back('_');
        else if (c != ':')
            out.push_back(c);
    }
    return istDatum(out) ? out : std::string();
}

std::vector<UmbenennenPlan> UmbenennenPlanen(
    const std::vector<std::string>& files, const UmbenennenRegel& r,
    const std::function<std::string(const std::string&)>& aufnahmeZeit) {
    std::vector<UmbenennenPlan> plaene;
    const long long n = static_cast<long long>(files.size());
    // Reversed, the counter starts at nummStart + step * n and is stepped down before each use.
    // E.g. n = 3, start 1 and step 1 give 4, then the names 3, 2, 1.
    long long zaehler =
        r.reverse ? r.nummStart + static_cast<long long>(r.nummSchrittweite) * n : r.nummStart;
    const std::string prefix = trimmen(r.prefix), suffix = trimmen(r.suffix);
    for (const std::string& f : files) {
        UmbenennenPlan plan;
        plan.alt = f;
        const fs::path p(f);
        const std::string dir = p.parent_path().string();
        const std::string ext = p.extension().string();
        const std::string base = p.stem().string();
        std::u32string kandidat = Utf8ZuU32(base);
        // Positions and counts in the rule are in code points, so a multi-byte letter is one
        // position.
        const size_t laenge = kandidat.size();
        std::string neuName;  // file name with extension, "" = none formed
        bool geformt = true;
        switch (r.aktion) {
            case 0:
                // An empty replacement text leaves the name as it is.
                if (!r.neu.empty())
                    kandidat = ErsetzenOhneFall(kandidat, Utf8ZuU32(r.alt), Utf8ZuU32(r.neu));
                break;
            case 1:
                if (r.einfuegen.empty()) break;
                if (r.anhaengen) {
                    kandidat += Utf8ZuU32(r.einfuegen);
                } else if (r.einfuegenStelle >= 0 &&
                           static_cast<size_t>(r.einfuegenStelle) < laenge) {
                    // Positions 0 and 1 both insert at the front, and position k inserts before
                    // the k-th code point. E.g. "abc", position 2 and "X" give "aXbc". A position
                    // at or past the length inserts nothing.
                    const size_t at = r.einfuegenStelle <= 1 ? 0 : r.einfuegenStelle - 1;
                    kandidat.insert(at, Utf8ZuU32(r.einfuegen));
                }
                break;
            case 2:
                if (r.stellenZahl > 0 && r.loeschPos >= 1 &&
                    static_cast<size_t>(r.loeschPos) < laenge)
                    kandidat.erase(r.loeschPos - 1, r.stellenZahl);
                break;
            case 3:
                if (r.anfangErsetzen.empty()) break;
                if (r.nameKomplett) {
                    kandidat = Utf8ZuU32(r.anfangErsetzen);
                } else {
                    // The first k code points are replaced. E.g. "abcdef", k = 3 and "X" give
                    // "Xdef"; a k beyond the length replaces the whole name.
                    const size_t k = r.zahlStellenAnfang < 0 ? 0 : r.zahlStellenAnfang;
                    kandidat = Utf8ZuU32(r.anfangErsetzen) + kandidat.substr(std::min(k, laenge));
                }
                break;
            case 4:
                zaehler += r.reverse ? -r.nummSchrittweite : r.nummSchrittweite;
                neuName = prefix + nummer(zaehler, r.nummStellen) + suffix + ext;
                break;
            case 5:
            case 6: {
                const std::string d = aufnahmeZeit(f);
                // A file without a usable capture time keeps kandidat unchanged, and the check
                // below then forms no name for it.
                if (d.empty()) break;
                kandidat = Utf8ZuU32(r.aktion == 5 ? prefix + d + suffix : base + "_" + d);
                break;
            }
            default:
                geformt = false;
                break;
        }
        // An unchanged name leaves plan.neu empty. Numbering always forms a name, and a name equal
        // to the old one is told apart in the run.
        if (r.aktion != 4 && geformt) {
            const std::string k8 = U32ZuUtf8(kandidat);
            geformt = k8 != base;
            if (geformt) neuName = k8 + ext;
        }
        if (geformt) {
            plan.fehler = nameUngueltig(neuName);
            plan.neu = (fs::path(dir) / neuName).string();
            // For a refused name, folder and name are joined as text, since path joining would
            // drop the folder for a name starting with "/". This way the log shows what the rule
            // formed.
            if (!plan.fehler.empty()) plan.neu = dir + "/" + neuName;
        }
        plaene.push_back(plan);
    }
    return plaene;
}

bool DateienUmbenennenAusfuehren(const std::vector<std::string>& files,
                                 const UmbenennenRegel& regel, UmbenennenErgebnis* ergebnis) {
    UmbenennenErgebnis e;
    // ergebnis is reset first, so an early return leaves no stale counts.
    if (ergebnis) *ergebnis = e;
    if (files.empty()) return false;
    // A run killed earlier in one of these folders is finished first; while it cannot be (or
    // another run works there) the folder is left alone, so that its journal stays. A folder
    // whose files the recovery moved is left alone too: the list was taken before, its names
    // may be gone or belong to other files now.
    std::set<fs::path> ordner, gesperrt, wiederhergestellt;
    std::map<fs::path, std::string> sperrGrund;  // the refusal of each file there
    for (const std::string& f : files) ordner.insert(fs::path(f).parent_path());
    for (const fs::path& o : ordner) {
        UmbenennenRueckschau was;
        if (UmbenennenWiederherstellen(o, &was)) {
            // A recovery that moved nothing leaves the folder usable in this run.
            if (was.Bewegt() == 0) continue;
            wiederhergestellt.insert(o);
            e.wiederhergestellt += was.Bewegt();
            Protokoll_infolinks(UmbenennenRueckschauText(o, was) +
                                "; nothing else was renamed there. Select the files again to "
                                "rename them.");
            continue;
        }
        e.fehler = true;
        gesperrt.insert(o);
        // Another run may have finished it since.
        const std::string offen = UmbenennenJournalOffen(o);
        sperrGrund[o] =
            offen.empty()
                ? "an unfinished rename in this folder was finished meanwhile; "
                  "try again"
                : "an unfinished rename in this folder must be finished first (" + offen + ")";
    }
    auto ausgelassen = [&](const std::string& f) {
        return wiederhergestellt.count(fs::path(f).parent_path()) > 0;
    };

    const std::vector<UmbenennenPlan> plaene = UmbenennenPlanen(files, regel);

    // Which plans may run: a valid name, a real change, the first to claim its target.
    std::vector<bool> aktiv(plaene.size(), false);
    std::set<std::string> ziele;
    for (size_t i = 0; i < plaene.size(); ++i) {
        const UmbenennenPlan& p = plaene[i];
        // The conditions, in order: a formed, valid and changed name; a folder neither locked nor
        // recovered; and the first claim on the target. ziele.insert runs last, so a refused plan
        // claims nothing. If two files both aim at x.jpg, the first runs and the second is
        // refused.
        if (!p.neu.empty() && p.fehler.empty() && p.neu != p.alt &&
            !gesperrt.count(fs::path(p.alt).parent_path()) && !ausgelassen(p.alt) &&
            ziele.insert(p.neu).second)
            aktiv[i] = true;
    }
    // The files of the run that hold a name it wants, by folder, with their temporary names.
    std::map<fs::path, std::vector<std::pair<size_t, UmbenennenEintrag>>> halter;
    std::set<fs::path> vergeben;
    for (size_t i = 0; i < plaene.size(); ++i) {
        // Only an active plan whose current name is another active plan's target must move aside.
        // E.g. for a.jpg to b.jpg and b.jpg to c.jpg, b.jpg goes to a temporary name first.
        if (!aktiv[i] || !ziele.count(plaene[i].alt)) continue;
        fs::path tmp = plaene[i].alt + "~rename";
        // Appends 2, 3, ... until the name is neither on disk nor already handed out in this run;
        // symlink_status also counts a dangling link.
        for (int k = 2; fs::exists(fs::symlink_status(tmp)) || vergeben.count(tmp); ++k)
            tmp = plaene[i].alt + "~rename" + std::to_string(k);
        vergeben.insert(tmp);
        const fs::path alt(plaene[i].alt);
        halter[alt.parent_path()].push_back({i,
                                             {tmp.filename().string(), alt.filename().string(),
                                              fs::path(plaene[i].neu).filename().string()}});
    }
    // Free those names: the journal first, so that a run killed meanwhile can be finished.
    std::map<size_t, fs::path> zwischen;
    std::map<fs::path, bool> offen;  // folders with a journal; true while a file is in between
    std::map<fs::path, UmbenennenJournalSperre> sperren;  // held until the journal is settled
    for (const auto& [dir, liste] : halter) {
        std::vector<UmbenennenEintrag> geplant, bewegt;
        for (const auto& [i, h] : liste) geplant.push_back(h);
        std::string grund;
        UmbenennenJournalSperre& sperre = sperren[dir];
        UmbenennenSchritt();
        // The Freimachen journal is written before any file moves, so a run killed during the
        // moves leaves a record for UmbenennenWiederherstellen.
        if (!UmbenennenJournalSchreiben(dir, UmbenennenPhase::Freimachen, geplant, grund,
                                        &sperre)) {
            Protokoll_infolinksrot(dir.string() + ": names held by files of this run not freed (" +
                                   grund + ")");
            e.fehler = true;
            // Without this journal nothing in the folder is moved; its holders keep their names
            // and are renamed from them in the final loop.
            continue;
        }
        offen[dir] = false;
        for (const auto& [i, h] : liste) {
            UmbenennenNachrichten();
            UmbenennenSchritt();
            // A file that cannot be moved stays under its name and is left out of the list of
            // moved files.
            if (DateiUmbenennenOhneErsetzen(dir / h.alt, dir / h.temp, grund)) {
                zwischen[i] = dir / h.temp;
                bewegt.push_back(h);
            }
        }
        UmbenennenSchritt();
        // The second journal lists only the files really moved, the set a recovery must put back.
        if (UmbenennenJournalSchreiben(dir, UmbenennenPhase::Umbenennen, bewegt, grund, &sperre))
            continue;
        // Without the journal of the renames the holders go back to their names.
        Protokoll_infolinksrot(dir.string() + ": names held by files of this run not freed (" +
                               grund + ")");
        e.fehler = true;
        for (const auto& [i, h] : liste) {
            if (!zwischen.count(i)) continue;
            UmbenennenSchritt();
            // A holder that cannot be moved back keeps the journal of its folder for a later
            // recovery.
            if (DateiUmbenennenOhneErsetzen(dir / h.temp, dir / h.alt, grund))
                zwischen.erase(i);
            else
                offen[dir] = true;
        }
    }
    if (phasenHook()) phasenHook()();

    for (size_t i = 0; i < plaene.size(); ++i) {
        const UmbenennenPlan& p = plaene[i];
        if (ausgelassen(p.alt)) continue;  // told in one line above
        UmbenennenNachrichten();
        Protokoll_infolinks("");
        Protokoll_infolinks("Old name: \t" + p.alt);
        if (p.neu.empty()) continue;
        if (p.neu == p.alt) {
            Protokoll_infolinks("File already has the correct name.");
            continue;
        }
        Protokoll_infolinks("New name: \t" + p.neu);
        // Reason order: an invalid name, then the folder's lock reason, then a lost claim on the
        // target.
        std::string grund = p.fehler;
        if (grund.empty() && gesperrt.count(fs::path(p.alt).parent_path()))
            grund = sperrGrund[fs::path(p.alt).parent_path()];
        if (grund.empty() && !aktiv[i]) grund = "another file of this run takes that name";
        const auto z = zwischen.find(i);
        // A moved holder is renamed from its temporary name.
        const fs::path von = z != zwischen.end() ? z->second : fs::path(p.alt);
        if (grund.empty()) UmbenennenSchritt();
        if (grund.empty() && DateiUmbenennenOhneErsetzen(von, p.neu, grund)) {
            ++e.umbenannt;
            Protokoll_infolinks("---> File has been renamed");
            continue;
        }
        e.fehler = true;
        Protokoll_infolinksrot("Error - renaming impossible!!!");
        Protokoll(grund);
        // A failed holder is put back under its own name, so it does not stay under a ~rename
        // name.
        if (z != zwischen.end()) {  // back to its own name
            std::string g2;
            UmbenennenSchritt();
            if (!DateiUmbenennenOhneErsetzen(z->second, p.alt, g2)) {
                Protokoll_infolinksrot(p.alt + " is kept as " + z->second.string() + " (" + g2 +
                                       ")");
                offen[z->second.parent_path()] = true;
            }
        }
    }
    // A journal stays only for files left in between, for a later recovery.
    for (const auto& [dir, bleibt] : offen) {
        // Only folders whose Freimachen journal was written are in offen. The locks in sperren
        // live until the function returns, so they outlast these deletions.
        if (bleibt) continue;
        UmbenennenSchritt();
        UmbenennenJournalLoeschen(dir);
    }
    if (ergebnis) *ergebnis = e;
    // Returns true whenever the list was not empty; failures are reported through ergebnis->fehler
    // and the log.
    return true;
}

void UmbenennenLaufBeginnen() {
    Protokoll("");
    Protokoll("");
    Protokoll_Liniefett();
    Protokoll("Time of start: " + TimeToStr(TDateTime::Now()));
    BildFilter_progressZeiger = TBildFilterProgress{};
    if (BrivelHost* host = getBrivelHost()) {
        host->setBusyCursor(true);
        // The same colour value as kSerienFarbeLaeuft.
        host->setInfoLinksColor(0x00ABFAFC);
        host->processMessages();
    }
}

void UmbenennenLaufBeenden(bool ansichtenLeeren) {
    infolinks("Operation completed");
    Protokoll_Linie();
    Protokoll(std::string("rename files") + " completed at " + TimeToStr(TDateTime::Now()));
    EndeProtokoll(flagb_abbruch);
    // The views are emptied only on request; the busy cursor below is reset either way.
    if (BrivelHost* host = getBrivelHost(); host && ansichtenLeeren) {
        for (BildAnsicht* v : {host->viewLinks(), host->viewRechts()})
            if (v) {
                v->IEBitmap().Clear();
                v->Update();
            }
        host->repaintView(BrivelHost::Ansicht::Links);
        host->repaintView(BrivelHost::Ansicht::Rechts);
    }
    if (BrivelHost* host = getBrivelHost()) host->setBusyCursor(false);
}
