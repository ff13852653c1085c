#include "app/OptionTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace quarvel {
namespace {

// What the completion does after one option: how it completes the value, and the words.
struct Completed {
    ValueCompletion kind = ValueCompletion::Nothing;
    std::vector<std::string> words;
};

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The branches of the completion's `case "$prev" in`, by the option each names.
std::map<std::string, Completed> CompletionBranches(const std::string& script) {
    const std::size_t begin = script.find("case \"$prev\" in");
    const std::size_t end = script.find("esac", begin);
    // Continued lines read as one.
    const std::string cases =
        std::regex_replace(script.substr(begin, end - begin), std::regex("\\\\\n\\s*"), " ");
    std::map<std::string, Completed> branches;
    const std::regex branch(R"(\n\s*(--[a-z0-9 |-]+)\)([\s\S]*?);;)");
    for (auto it = std::sregex_iterator(cases.begin(), cases.end(), branch);
         it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[2];
        Completed completed;
        std::smatch words;
        if (std::regex_search(body, words, std::regex("compgen -W\\s+'([^']*)'"))) {
            completed = {ValueCompletion::Choices, Words(words[1])};
        } else if (body.find("compgen -d") != std::string::npos) {
            completed.kind = ValueCompletion::Folder;
        } else if (body.find("compgen -f") != std::string::npos) {
            completed.kind = ValueCompletion::File;
        }
        std::string names = (*it)[1];
        for (const std::string& name : Words(std::regex_replace(names, std::regex("\\|"), " "))) {
            branches[name] = completed;
        }
    }
    return branches;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* KindName(ValueCompletion kind) {
    switch (kind) {
    case ValueCompletion::Nothing:
        return "nothing";
    case ValueCompletion::Folder:
        return "folders";
    case ValueCompletion::File:
        return "files";
    case ValueCompletion::Choices:
        return "words";
    }
    return "?";
}

// The installed completion and the option table agree: every option taking a value has a
// branch that completes it as the table says (with the table's words, in its order), and the
// completion handles no option the table does not declare as taking a value.
TEST(BashCompletion, AgreesWithTheOptionTable) {
    const std::string script = Read(QUARVEL_COMPLETION_FILE);
    ASSERT_FALSE(script.empty()) << "cannot read " << QUARVEL_COMPLETION_FILE;
    const std::map<std::string, Completed> branches = CompletionBranches(script);
    for (const CommandLineOption& option : CommandLineOptionTable()) {
        const auto branch = branches.find(option.name);
        if (!option.takesValue()) {
            EXPECT_EQ(branch, branches.end())
                << "the completion completes a value after " << option.name << ", a flag";
            continue;
        }
        ASSERT_NE(branch, branches.end()) << "the completion does not handle " << option.name;
        EXPECT_STREQ(KindName(branch->second.kind), KindName(option.completion)) << option.name;
        EXPECT_EQ(branch->second.words, option.choices) << option.name;
    }
    for (const auto& [name, completed] : branches) {
        EXPECT_NE(FindCommandLineOption(name), nullptr)
            << "the completion handles " << name << ", which is not an option";
    }
}

} // namespace
} // namespace quarvel
