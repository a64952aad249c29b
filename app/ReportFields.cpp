/*
 * Builds the pieces of text that the report writers share, so that both layouts show the same
 * settings and comments. ReportSettings turns the options and the run into an ordered list, which
 * each writer then prints in its own way, using a separate value for each layout where they
 * differ. ThrowWriteFailure is the common way out when output cannot be written.
 */
#include "ReportFields.h"

#include <cstring>
#include <iostream>
#include <sstream>

#include "AnalysisRun.h"
#include "Options.h"

namespace Tervalion {

std::string FloatText(double value)
{
    std::ostringstream text;
    // Default precision applies: 0.123456789 becomes "0.123457" and 1234567 becomes "1.23457e+06".
    text << value;
    return text.str();
}

std::string CommentField(const String& comment)
{
    if (comment.length == 0)
        return std::string();
    const std::string text(comment.data, static_cast<std::size_t>(comment.length));
    // Without a line feed find returns npos, and substr then takes the whole comment. Cutting at
    // the line feed keeps the entry on one line.
    return "   " + text.substr(0, text.find('\n'));
}

void ThrowWriteFailure(const char* what, const char* path, int number)
{
    // Nothing is put between what and path, so what has to end with a blank when a path follows.
    std::cerr << "ERROR: could not write " << what << path;
    if (number != 0)
        std::cerr << ": " << std::strerror(number);
    std::cerr << '\n';
    throw 1;
}

namespace {

// The sample-ID setting as the "-source" line shows it; empty when it is off.
std::string SourceIdValue(const Options& options)
{
    // The char has two uses: a count of characters when start is 0 or more, and a character to be
    // shown as it is when start is negative.
    char length = 0;
    int start = 0;
    options.GetSourceIdSpec(length, start);
    if (length == 0)
        return std::string();
    if (start < 0)
        return std::string("/") + length;
    // Turns a zero-based start and a length into one-based first and last positions: start 2 and
    // length 5 give "3 7".
    return std::to_string(start + 1) + " " + std::to_string(start + length);
}

}  // namespace

std::vector<ReportSetting> ReportSettings(const Options& options, const AnalysisRun& run)
{
    std::vector<ReportSetting> settings;
    // Both layouts get the same value at first; a setting that differs is changed through
    // settings.back() right after its add, before another one is added.
    auto add = [&settings](const char* flag, const char* element, int indent, const std::string& value) {
        settings.push_back(ReportSetting{flag, element, indent, value, value, false});
    };
    add("-dir", "work_dir", 4, run.baseDir.data);
    add("-ace", "ace_file", 4, options.aceFile);
    if (options.snpMode == 0)
        add("-snp", "snp_type", 4, options.snpType);
    // Score and rank limits exclude each other: a rank index of 0 means that the score limit is in
    // force.
    if (run.rankIndex == 0)
        add("-score", "score_limit", 4, FloatText(options.scoreLimit));
    else
        add("-rank", "rank_limit", 4, std::to_string(run.rankIndex));
    add("-quality", "quality_limit", 4, std::to_string(options.qualityLimit));
    add("-window", "quality_window", 4, std::to_string(options.qualityWindow));
    add("-tag", "tag_type", 4, run.tagStyle.data);
    const std::string source = SourceIdValue(options);
    if (!source.empty())
        add("-source", "source_id", 4, source);
    if (options.indelOn) {
        add("-indel", "indel_search_length", 6, std::to_string(options.maxIndelLength));
        // The plain report truncates the limit; the XML report keeps it whole.
        add("-iscore", "indel_score", 6, std::to_string(static_cast<int>(options.indelScoreLimit)));
        settings.back().xmlValue = FloatText(options.indelScoreLimit);
    }
    if (options.showIndelData) {
        add("-idat", "show_indel_data", 6, "true");
        // Only the plain value is emptied; the XML element keeps "true" as its content.
        settings.back().value.clear();
        settings.back().bare = true;
    }
    // A pattern made of blanks alone counts as not set.
    if (String(options.groupRegex).HasNonBlank())
        add("-group", "group_regex", 4, options.groupRegex);
    if (options.refMode == 1)
        add("-ref", "ref_id", 4, options.refId);
    else if (options.refMode == 2)
        add("-refcomp", "refcomp", 4, options.refId);
    if (options.navOn)
        add("-nav", "nav_file", 6, options.navFile);
    // The null element makes the XML writer pass over this setting.
    if (!options.lowMemory)
        add("-lomem", nullptr, 0, "off");
    if (options.msMode == 1 || options.msMode == 2)
        add("-ms", "microsatellite", 6, options.msMode == 1 ? "on" : "x");
    return settings;
}

}  // namespace Tervalion
