/*
 * Takes the local time from the system clock and formats it into file-name, EXIF, clock and log
 * time stamps, each with zero-padded fields.
 */
#include "foundation/DatumZeit.h"

#include <chrono>
#include <ctime>

#include "foundation/StringUtils.h"

TDateTime TDateTime::Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    // Keeps the millisecond part of the clock reading, 0 to 999 for times after the epoch.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    TDateTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    // A time before the epoch gives a negative remainder, e.g. -250, which becomes 750.
    t.millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    return t;
}

std::string getaktDatumString() { return getaktDatumString(TDateTime::Now()); }

std::string getaktDatumString(const TDateTime& t) {
    // Milliseconds are cut to hundredths, so 987 ms appears as "98" and 5 ms as "00", keeping the
    // text at 17 characters.
    return intoString_form0(t.year, 4) + intoString_form0(t.month, 2) + intoString_form0(t.day, 2) +
           "_" + intoString_form0(t.hour, 2) + intoString_form0(t.minute, 2) +
           intoString_form0(t.second, 2) + intoString_form0(t.millisecond / 10, 2);
}

std::string getaktDatumStringEXIF() { return getaktDatumStringEXIF(TDateTime::Now()); }

std::string getaktDatumStringEXIF(const TDateTime& t) {
    std::string s = intoString_form0(t.year, 4) + ":" + intoString_form0(t.month, 2) + ":" +
                    intoString_form0(t.day, 2) + " " + intoString_form0(t.hour, 2) + ":" +
                    intoString_form0(t.minute, 2) + ":" + intoString_form0(t.second, 2);
    // Appends a terminating NUL, making 20 characters, as an EXIF date string carries its
    // terminator.
    s.push_back('\0');
    return s;
}

std::string TimeToStr(const TDateTime& t) {
    return intoString_form0(t.hour, 2) + ":" + intoString_form0(t.minute, 2) + ":" +
           intoString_form0(t.second, 2);
}

std::string ProtokollZeitstempel(const TDateTime& t) {
    // Milliseconds take three digits, so 7 ms appears as ".007".
    return TimeToStr(t) + "." + intoString_form0(t.millisecond, 3);
}
