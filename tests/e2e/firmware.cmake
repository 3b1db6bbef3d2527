# The simulated device's firmware receiver takes the download with the independent block-transfer peer's receiver
# and expands mode 6 with zlib.
target_link_libraries(imvara_devsim PUBLIC imvara_tmodem_peer ZLIB::ZLIB)
