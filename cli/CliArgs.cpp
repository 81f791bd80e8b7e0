/*
 * Turns a table of option definitions into a CLI11 parser, and its result into plain maps and
 * lists of strings. ParseArgs and CommandHelp each build a fresh parser with Declare, so parsing
 * and help rest on the same declarations. Arguments are first rewritten by ReversedWords, then
 * parsed, then checked for unknown words and repeated options before they are copied out. CLI11
 * errors leave ParseArgs as CUsageError, so callers meet one exception type for bad usage.
 */
#include "cli/CliArgs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {
constexpr const char* HELP = "help";
constexpr std::size_t HELP_COLUMN = 27;

// A command's options as CLI11 declares them, one option for each def in
// order, and one catch-all for the positional arguments.
struct SDeclaredApp {
    // Held by pointer so that the App keeps its address when this struct is returned or moved; the
    // option pointers below belong to it and die with it.
    std::unique_ptr<CLI::App> app = std::make_unique<CLI::App>();
    std::vector<CLI::Option*> options;
    CLI::Option* positionals = nullptr;
};

std::string HelpLine(const SOptionDef& def)
{
    return def.envName.empty() ? def.help : def.help + " (else $" + def.envName + ")";
}

SDeclaredApp Declare(const std::vector<SOptionDef>& defs)
{
    SDeclaredApp declared;
    CLI::App& app = *declared.app;
    // Left over, not refused, so that the first one is named as this tool names it.
    app.allow_extras();
    for (const SOptionDef& def : defs) {
        // Gives CLI11 its own form of the names: "-p,--port" with a short name, "--port" without.
        const std::string names =
            (def.shortName ? std::string("-") + def.shortName + "," : std::string()) + "--" + def.name;
        CLI::Option* option = def.takesValue ? app.add_option(names) : app.add_flag(names);
        option->description(HelpLine(def));
        // Every occurrence is kept; a second one of a single-valued option is
        // refused below with its name.
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        if (def.takesValue)
            option->type_name(def.valueName.empty() ? "VALUE" : def.valueName)->envname(def.envName);
        else
            option->disable_flag_override();
        // Pushed in the order of defs, because ParseArgs pairs the two lists by index.
        declared.options.push_back(option);
    }
    // Takes any number of words; the empty group name keeps it out of the help.
    declared.positionals = app.add_option("arguments")
                               ->expected(-1)
                               ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                               ->group("");
    app.set_help_flag("-h,--help", "this help");
    return declared;
}

const SOptionDef* FindValued(const std::vector<SOptionDef>& defs, std::string_view name)
{
    const auto it = std::find_if(defs.begin(), defs.end(), [&](const SOptionDef& def) {
        return def.takesValue && def.name == name;
    });
    return it == defs.end() ? nullptr : &*it;
}

// CLI11 reads "--name=" as the bare name and takes the next word for its
// value; here it is the empty value ("--user=" sets an empty user name). The
// words come back reversed, as CLI11 takes them.
std::vector<std::string> ReversedWords(const std::vector<std::string>& args,
                                       const std::vector<SOptionDef>& defs)
{
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (const std::string& word : args) {
        optionsEnded = optionsEnded || word == "--";
        // For "--user=" the '=' stands at 6 in 7 characters, so substr(2, 4) looks up "user". A
        // word with an earlier '=', a flag or an undeclared name stays as it is, and so does
        // everything from "--" on.
        const bool emptyValue = !optionsEnded && word.starts_with("--") && word.find('=') == word.size() - 1 &&
                                FindValued(defs, std::string_view(word).substr(2, word.size() - 3));
        if (emptyValue) {
            // "--user=" becomes the two words "--user" and "", so the word that follows it is not
            // taken as the value.
            words.push_back(word.substr(0, word.size() - 1));
            words.emplace_back();
        } else {
            words.push_back(word);
        }
    }
    std::reverse(words.begin(), words.end());
    return words;
}

// Option names in --help as "-p, --port DEV"; the usage line and summary
// first, the notes last.
class CHelpFormatter final : public CLI::Formatter {
public:
    explicit CHelpFormatter(std::string usage) : m_strUsage(std::move(usage)) { column_width(HELP_COLUMN); }

    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override
    {
        std::string options = make_groups(app, mode);
        // Trailing line ends are cut so that exactly one blank line stands before the notes.
        options.erase(options.find_last_not_of('\n') + 1);
        return "usage: " + m_strUsage + "\n\n" + app->get_description() + ".\n" + options + "\n\n" +
               app->get_footer();
    }
    std::string make_option_name(const CLI::Option* option, bool positional) const override
    {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        if (const std::size_t comma = name.find(','); comma != std::string::npos)
            name.insert(comma + 1, " ");
        return name;
    }

private:
    std::string m_strUsage;
};
}  // namespace

std::optional<std::string> CParsedArgs::Value(std::string_view name) const
{
    const auto it = m_values.find(std::string(name));
    if (it == m_values.end() || it->second.empty())
        return std::nullopt;
    // The last value wins. A flag that was given yields an empty string, so Has is the test for
    // flags.
    return it->second.back();
}

std::vector<std::string> CParsedArgs::Values(std::string_view name) const
{
    const auto it = m_values.find(std::string(name));
    return it == m_values.end() ? std::vector<std::string>{} : it->second;
}

CParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<SOptionDef>& defs)
{
    SDeclaredApp declared = Declare(defs);
    CParsedArgs parsed;
    try {
        declared.app->parse(ReversedWords(args, defs));
    } catch (const CLI::CallForHelp&) {
        // Help ends the parse early: only "help" is set, even if other options were typed. Callers
        // must test it before they require a port or positionals. This handler must also stand
        // before the next one, since CallForHelp derives from ParseError.
        parsed.m_values[HELP].emplace_back();
        return parsed;
    } catch (const CLI::ParseError& error) {
        throw CUsageError(error.what());
    }
    // CLI11 leaves the "--" that ends the options among them.
    for (const std::string& unknown : declared.app->remaining())
        if (unknown != "--")
            throw CUsageError("unknown option " + unknown);

    for (std::size_t i = 0; i < defs.size(); ++i) {
        const SOptionDef& def = defs[i];
        const CLI::Option& option = *declared.options[i];
        // A value CLI11 took from the environment variable counts here like a typed one.
        if (option.count() == 0)
            continue;
        if (option.results().size() > 1 && !def.repeatable)
            throw CUsageError("--" + def.name + " given more than once");
        std::vector<std::string>& values = parsed.m_values[def.name];
        // A valued option keeps its texts; a flag keeps only how often it was given, as that many
        // empty strings.
        if (def.takesValue)
            values = option.results();
        else
            values.resize(option.count());
    }
    parsed.m_positionals = declared.positionals->results();
    return parsed;
}

std::string CommandHelp(const std::string& usage, const std::string& summary,
                        const std::vector<SOptionDef>& defs, const std::string& notes)
{
    SDeclaredApp declared = Declare(defs);
    declared.app->description(summary);
    declared.app->footer(notes);
    // Must be set before help() is called, which renders the text through it.
    declared.app->formatter(std::make_shared<CHelpFormatter>(usage));
    return declared.app->help();
}

double ParseSeconds(std::string_view option, const std::string& text)
{
    // "2.5" and "2.5s" are seconds, "2500ms" milliseconds.
    std::string_view number = text;
    double scale = 1;
    // "ms" is tested before "s", since it ends in "s" too. "2500ms" leaves "2500", and times 0.001
    // that gives 2.5 seconds.
    if (number.ends_with("ms")) {
        number.remove_suffix(2);
        scale = 0.001;
    } else if (number.ends_with("s")) {
        number.remove_suffix(1);
    }
    // strtod needs a terminated string, and the view may stop before the suffix, so the digits are
    // copied.
    const std::string digits(number);
    char* end = nullptr;
    const double seconds = std::strtod(digits.c_str(), &end) * scale;
    // Text left after the number, as in "2.5x", is refused through *end. A NaN would pass both
    // range comparisons, so isfinite has to catch it.
    if (digits.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
        throw CUsageError("--" + std::string(option) + " wants a time above 0 (seconds as 2.5 or 2.5s, "
                          "milliseconds as 2500ms), not \"" + text + "\"");
    return seconds;
}
