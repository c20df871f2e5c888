#pragma once
// Local date-time values and their texts.
#include <string>

// A local date and time split into its parts.
struct TDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    // The current local date and time.
    static TDateTime Now();
};

// yyyyMMdd_HHmmss + milliseconds / 10 with two digits (17 characters).
std::string getaktDatumString();
std::string getaktDatumString(const TDateTime& t);
// "yyyy:MM:dd HH:mm:ss" followed by one NUL character (20 characters).
std::string getaktDatumStringEXIF();
std::string getaktDatumStringEXIF(const TDateTime& t);

// The time of day in the long time format HH:mm:ss.
std::string TimeToStr(const TDateTime& t);
// The time stamp of a log line: HH:mm:ss.zzz.
std::string ProtokollZeitstempel(const TDateTime& t);
