# Runs one round of one cell of retune_bench and checks that its row holds
# finite ratios for wall and CPU time: cmake -DBENCH=retune_bench -P check_round.cmake
execute_process(
    COMMAND ${BENCH} --rounds 1 --cells one --storage disk --pictures 3 --objects 20 --properties 5
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "retune_bench ended with ${status}")
endif()
# A ratio cell: the median and its range, "1.23 (1.23-1.23)".
set(ratio "[0-9]+\\.[0-9]+ \\([0-9]+\\.[0-9]+-[0-9]+\\.[0-9]+\\)")
if(NOT output MATCHES "\n[^\n]*[0-9.]+ +[0-9.]+ +${ratio} +${ratio}\n")
    message(FATAL_ERROR "no row of finite wall and CPU ratios")
endif()
if(output MATCHES "nan|inf")
    message(FATAL_ERROR "a ratio is not finite")
endif()
