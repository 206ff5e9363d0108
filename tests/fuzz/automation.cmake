# Fuzz targets of the automation script language.
quorl_add_fuzz_target(automation_script_lines LIBS quorl_automation)
quorl_add_fuzz_target(automation_substitution LIBS quorl_automation)
