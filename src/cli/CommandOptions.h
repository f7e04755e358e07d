#pragma once
// The operands and options of each tool's command as its declaration gives them: what the
// parser accepts and what --help, the manual page and the bash completion show.

#include <string>
#include <vector>

#include "CliCommon.h"
#include "tools/ToolDefinition.h"

extern const COption kCrLfOption;
extern const COption kJsonOption;
extern const COption kForceOption;
extern const COption kHelpOption;

// Whether `input` is typed as an operand (not an option, not filled by the check).
bool IsOperand(const CInputDeclaration& input);
// The option of an input given as an option: "user", or "password-stdin" for a secret.
std::string InputOption(const CInputDeclaration& input);

// The tool's own options: its inputs given as options, then its settings.
std::vector<COption> OwnOptions(const CToolDescriptor& tool);
// The options every command takes after the tool's own: --crlf, --json, --force, --help.
std::vector<COption> CommonOptions();
// Everything the tool's command accepts, in --help order.
std::vector<COption> ToolOptions(const CToolDescriptor& tool);

// The operands' names; with `bracketOptional`, those the tool can do without in brackets.
std::string Operands(const CToolDescriptor& tool, bool bracketOptional = false);
// "[options] START [END]".
std::string Synopsis(const CToolDescriptor& tool);
