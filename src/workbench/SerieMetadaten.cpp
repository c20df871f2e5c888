/*
 * Changes one text field of each file's EXIF or IPTC block. aendern checks that the file's format
 * can hold the field's block, reads the metadata, and lets a caller-supplied function turn the old
 * value into the new one. It then normalises the line breaks and writes the block back.
 * MetaDataAppendPrependNeu and MetaDataReplaceOld only supply that function. MetaDatenAusfuehren
 * runs one of them over a file list between the log's start and end lines, and turns each Fehler
 * result into a red line.
 */
#include "workbench/SerieMetadaten.h"

#include <functional>

#include "foundation/BrivelGlobals.h"
#include "foundation/BrivelHost.h"
#include "foundation/DatumZeit.h"
#include "foundation/Protokoll.h"
#include "imaging/bitmap/BildFilterBasis.h"
#include "imaging/io/BildMetadaten.h"
#include "workbench/SerienRahmen.h"
#include "workbench/SerienText.h"

namespace {

// Fields 2 and up use the IPTC block; aendern clamps the field to 0..6 first, so 2..6 are IPTC and
// 0 and 1 are EXIF.
bool istIptc(int field) { return field >= 2; }

// Joins with LF and adds no trailing break: {"a", "b"} gives "a\nb", and an empty list gives "".
std::string zusammen(const std::vector<std::string>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "\n" : "") + v[i];
    return s;
}

std::string lesen(const BildMetadaten& md, int field) {
    switch (field) {
        case 0:
            return md.xpTitle;
        case 1:
            return md.imageDescription;
        case 2:
            return md.iptcTitle;
        case 3:
            return md.iptcCaption;
        case 4:
            return zusammen(md.iptcKeywords);
        case 5:
            return md.iptcAuthor;
        default:
            return md.iptcCopyright;
    }
}

void setzen(BildMetadaten& md, int field, const std::string& v) {
    switch (field) {
        case 0:
            md.xpTitle = v;
            break;
        case 1:
            md.imageDescription = v;
            break;
        case 2:
            md.iptcTitle = v;
            break;
        case 3:
            md.iptcCaption = v;
            break;
        case 4:
            // The whole text becomes a single keyword entry; an empty text leaves no entry rather
            // than one empty keyword.
            md.iptcKeywords.clear();
            if (!v.empty()) md.iptcKeywords.push_back(v);
            break;
        case 5:
            md.iptcAuthor = v;
            break;
        default:
            md.iptcCopyright = v;
            break;
    }
}

// Reads the field, forms the new value and writes it back.
MetaErgebnis aendern(const std::string& path, int field,
                     const std::function<std::string(const std::string&)>& wert,
                     std::string& error) {
    if (field < 0 || field > 6) field = 6;
    if (!MetadataSupported(path, istIptc(field) ? MetadatenArt::Iptc : MetadatenArt::Exif)) {
        // An unreadable file also reports "not supported": tell the two apart.
        ImageFileInfo info;
        // A readable file means the format just lacks the block, so the file counts as skipped,
        // not failed.
        if (!ReadImageInfo(path, info, error)) return MetaErgebnis::Fehler;
        return MetaErgebnis::Uebersprungen;
    }
    BildMetadaten md;
    if (!ReadMetadata(path, md, error)) return MetaErgebnis::Fehler;
    const std::string v = wert(lesen(md, field));
    // Line breaks are normalised after the function ran, so appended or prepended text cannot mix
    // break styles within one field.
    setzen(md, field, istIptc(field) ? ZeilenLF(v) : ZeilenCRLF(v));
    return WriteMetadata(path, md, error) ? MetaErgebnis::Geschrieben : MetaErgebnis::Fehler;
}

}  // namespace

MetaErgebnis MetaDataAppendPrependNeu(const std::string& path, int field, int mode,
                                      const std::string& text, std::string& error) {
    return aendern(
        path, field,
        [&](const std::string& alt) {
            // Any mode other than 0 or 1 replaces the whole value. E.g. old "A" and text "B": mode
            // 0 gives "AB", mode 1 gives "BA".
            if (mode == 0) return alt + text;
            if (mode == 1) return text + alt;
            return text;
        },
        error);
}

MetaErgebnis MetaDataReplaceOld(const std::string& path, int field, const std::string& oldText,
                                const std::string& newText, std::string& error) {
    return aendern(
        path, field,
        [&](const std::string& alt) {
            // All three texts are brought to CR LF first, so a line break in oldText matches one
            // in the field whatever form either used; aendern then turns the result to LF for IPTC
            // fields.
            return ErsetzenOhneFall(ZeilenCRLF(alt), ZeilenCRLF(oldText), ZeilenCRLF(newText));
        },
        error);
}

bool MetaDatenAusfuehren(const std::vector<std::string>& files, int action, int field,
                         const std::string& neu, const std::string& alt) {
    BrivelHost* host = getBrivelHost();
    Protokoll("");
    Protokoll("");
    Protokoll_Liniefett();
    Protokoll("Time of start: " + TimeToStr(TDateTime::Now()));
    BildFilter_progressZeiger = TBildFilterProgress{};
    if (host) {
        host->setBusyCursor(true);
        host->setInfoLinksColor(kSerienFarbeLaeuft);
        host->processMessages();
    }
    bool ok = true;
    for (const std::string& f : files) {
        std::string fehler;
        // Action 3 replaces; every other action is handed on as the mode, where values beyond 2
        // replace the whole value.
        const MetaErgebnis e = action == 3
                                   ? MetaDataReplaceOld(f, field, alt, neu, fehler)
                                   : MetaDataAppendPrependNeu(f, field, action, neu, fehler);
        // Only Fehler is logged and clears the result; a skipped file (a format without the block)
        // is silent and keeps ok true.
        if (e == MetaErgebnis::Fehler) {
            Protokoll_infolinksrot(fehler);
            ok = false;
        }
    }
    infolinks("Operation completed");
    Protokoll_Linie();
    Protokoll(std::string("change metadata") + " completed at " + TimeToStr(TDateTime::Now()));
    EndeProtokoll(flagb_abbruch);
    if (host) host->setBusyCursor(false);
    return ok;
}
