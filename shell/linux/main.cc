// quorl-studio: the Quorl Studio desktop shell.
#include "shell/linux/quorl_shell.h"

int main(int argc, char** argv) { return quorl_authoring_tool_shell::RunQuorlShell(argc, argv); }
