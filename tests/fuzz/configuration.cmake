# The shell configuration file parser and URL selection.
quorl_add_fuzz_target(shell_configuration LIBS quorl_cef_objects quorl_core)
