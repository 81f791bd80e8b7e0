#pragma once

// Command line options of one marvane-cli command. Every command declares its
// options in a table of SOptionDef; the parser (CLI11) and the option list of
// its --help are built from that table, so a declaration is the whole of an
// option. Long options take "--name value" or "--name=value", a short one
// "-p value" or "-pvalue"; positional arguments may stand in between, and
// "--" ends the options. Anything undeclared is a usage error that names the
// offending word.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct SOptionDef {
    std::string name;  // without the leading "--"
    bool takesValue = false;
    bool repeatable = false;
    std::string help = {};       // its line in --help
    std::string valueName = {};  // "DEV", "S", ... in --help; "VALUE" when empty
    char shortName = 0;          // '\0': none
    std::string envName = {};    // the environment variable read when the option is not given
};

class CUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CParsedArgs {
public:
    bool Has(std::string_view name) const { return m_values.count(std::string(name)) != 0; }
    // The value of a single-valued option, if given.
    std::optional<std::string> Value(std::string_view name) const;
    // Every value of a repeatable option, in order; empty when not given.
    std::vector<std::string> Values(std::string_view name) const;
    const std::vector<std::string>& Positionals() const { return m_positionals; }

private:
    friend CParsedArgs ParseArgs(const std::vector<std::string>&, const std::vector<SOptionDef>&);
    std::map<std::string, std::vector<std::string>> m_values;
    std::vector<std::string> m_positionals;
};

// Throws CUsageError for an unknown option, a missing value, a value given to
// a flag, or a single-valued option given twice. "-h" and "--help" are always
// declared and read as the flag "help".
CParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<SOptionDef>& defs);

// The --help of a command: the usage line, the summary, the option list made
// from `defs` (and -h, --help), then `notes`.
std::string CommandHelp(const std::string& usage, const std::string& summary,
                        const std::vector<SOptionDef>& defs, const std::string& notes);

// A duration option in seconds ("10", "2.5", "2.5s") or milliseconds
// ("2500ms"), as seconds; must be above zero and at most a day. Throws
// CUsageError naming the option otherwise.
double ParseSeconds(std::string_view option, const std::string& text);
