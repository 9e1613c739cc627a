// pixhdr's messages, each a line of its standard error that users rely on word for word;
// pixhdr-source gives the ones about outputs inside its own lines.
#pragma once

namespace pixhdr::messages {

inline constexpr const char* cannot_open_input = "Cannot open input file.";
inline constexpr const char* invalid_hsi_raw = "Invalid HSI-RAW file.";
inline constexpr const char* cannot_open_output = "Cannot open output file.";
inline constexpr const char* cannot_write_output = "Cannot write output file.";

}  // namespace pixhdr::messages
