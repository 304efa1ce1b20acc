#!/usr/bin/perl
# pe-checksum.pl MODULE
# Writes the optional header's CheckSum of a PE file in place, as the Windows image helper computes
# it: the file's 16-bit little-endian words summed with the carry folded back in, the checksum
# field itself counted as zero, the last odd byte as a word of its own, then the file's length
# added. GNU ld writes it; lld-link leaves it 0.
use strict;
use warnings;

my $path = shift or die "usage: pe-checksum.pl MODULE\n";
open(my $file, '+<:raw', $path) or die "pe-checksum: cannot open $path: $!\n";
my $bytes = do { local $/; <$file> };
my $length = length $bytes;

die "pe-checksum: $path: no DOS header\n" if $length < 0x40 || substr($bytes, 0, 2) ne 'MZ';
my $pe = unpack('V', substr($bytes, 0x3C, 4));
die "pe-checksum: $path: no PE header\n"
  if $pe + 24 + 68 > $length || substr($bytes, $pe, 4) ne "PE\0\0";
# The signature (4 bytes) and the file header (20) come first; CheckSum is at 64 in the optional
# header, the same offset in both its 32- and 64-bit forms.
my $field = $pe + 24 + 64;
substr($bytes, $field, 4) = "\0\0\0\0";

my $sum = 0;
for my $word (unpack('v*', $bytes . ($length % 2 ? "\0" : ''))) {
  $sum += $word;
  $sum = ($sum & 0xFFFF) + ($sum >> 16);
}
$sum = ($sum & 0xFFFF) + ($sum >> 16);
my $checksum = ($sum + $length) & 0xFFFFFFFF;

seek($file, $field, 0) or die "pe-checksum: $path: $!\n";
print {$file} pack('V', $checksum) or die "pe-checksum: cannot write $path: $!\n";
close($file) or die "pe-checksum: cannot write $path: $!\n";
