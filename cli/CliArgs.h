#pragma once

// Command line options of one marvane-cli command: "--name value",
// "--name=value" or a bare "--name" flag, positional arguments in between,
// and "--" to end the options. Every command declares its options; anything
// else is a usage error that names the offending word.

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
// a flag, or a single-valued option given twice. "-h" is read as "--help".
CParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<SOptionDef>& defs);

// A duration option in seconds ("10", "2.5"); must be above zero.
// Throws CUsageError naming the option otherwise.
double ParseSeconds(std::string_view option, const std::string& text);
