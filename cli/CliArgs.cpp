#include "cli/CliArgs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
const SOptionDef* FindDef(const std::vector<SOptionDef>& defs, std::string_view name)
{
    const auto it = std::find_if(defs.begin(), defs.end(),
                                 [&](const SOptionDef& def) { return def.name == name; });
    return it == defs.end() ? nullptr : &*it;
}
}  // namespace

std::optional<std::string> CParsedArgs::Value(std::string_view name) const
{
    const auto it = m_values.find(std::string(name));
    if (it == m_values.end() || it->second.empty())
        return std::nullopt;
    return it->second.back();
}

std::vector<std::string> CParsedArgs::Values(std::string_view name) const
{
    const auto it = m_values.find(std::string(name));
    return it == m_values.end() ? std::vector<std::string>{} : it->second;
}

CParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<SOptionDef>& defs)
{
    CParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-' || word == "-") {
            parsed.m_positionals.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word[1] != '-' && word != "-h")
            throw CUsageError("unknown option " + word);
        const std::string body = word == "-h" ? "help" : word.substr(2);
        const std::size_t eq = body.find('=');
        const std::string name = body.substr(0, eq);
        const SOptionDef* def = FindDef(defs, name);
        if (!def)
            throw CUsageError("unknown option --" + name);
        std::vector<std::string>& values = parsed.m_values[name];
        if (!values.empty() && !def->repeatable)
            throw CUsageError("--" + name + " given more than once");
        if (!def->takesValue) {
            if (eq != std::string::npos)
                throw CUsageError("--" + name + " takes no value");
            values.emplace_back();
            continue;
        }
        if (eq != std::string::npos) {
            values.push_back(body.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            values.push_back(args[++i]);
        } else {
            throw CUsageError("--" + name + " needs a value");
        }
    }
    return parsed;
}

double ParseSeconds(std::string_view option, const std::string& text)
{
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400)
        throw CUsageError("--" + std::string(option) + " wants a number of seconds above 0, not \"" +
                          text + "\"");
    return seconds;
}
