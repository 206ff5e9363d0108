# Parsers of the local API's outside input: request queries and paths, zip
# entry lists, dialog file types.
quorl_add_fuzz_target(api_request_query LIBS quorl_linux)
quorl_add_fuzz_target(api_archive_entries LIBS quorl_linux)
quorl_add_fuzz_target(api_dialog_file_types LIBS quorl_cef_objects quorl_core)
