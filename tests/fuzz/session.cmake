# Script lists of automation sessions.
quorl_add_fuzz_target(script_list LIBS quorl_automation)
