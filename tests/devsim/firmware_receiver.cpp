// The firmware receiver: takes a download over the block transfer and stores it.
