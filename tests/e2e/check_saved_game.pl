#!/usr/bin/perl
# Checks what the play test's game left in its working folder, byte for
# byte where the file formats are fixed. Prints one line per difference and
# exits 1 if there was any.
#
#   check_saved_game.pl profile  DATA PROFILE MAX_GAME_TIME_MS LOCATION OUTCOME DEPOSIT
#       the profile saved after buying one unit of the first marketplace
#       item of the first location, meeting one incident in LOCATION that
#       ended with OUTCOME ("ran": one Run, then the player got away or the
#       opponent left; "surrendered": one Run that was caught, then
#       Surrender) and depositing DEPOSIT dollars in the bank
#   check_saved_game.pl same     DIR_A DIR_B
#       two profiles hold the same files with the same bytes
#   check_saved_game.pl playlog  LOG NICKNAME DATA LOCATION
#       the log of the run that started a new game, bought, met one incident
#       in LOCATION, saved and exited without saving again
#   check_saved_game.pl loadlog  LOG NICKNAME
#       the log of the run that loaded the profile and exited without saving
use strict;
use warnings;

my @problems;
sub problem { push @problems, join('', @_); }

sub slurp {
  my ($path) = @_;
  open(my $fh, '<:raw', $path) or do { problem("$path: cannot be read ($!)"); return undef; };
  local $/;
  my $text = <$fh>;
  close $fh;
  return $text;
}

# Where two texts first differ, for the message.
sub first_difference {
  my ($a, $b) = @_;
  my $i = 0;
  $i++ while $i < length($a) && $i < length($b) && substr($a, $i, 1) eq substr($b, $i, 1);
  my $show = sub { my $s = substr($_[0], $i, 24); $s =~ s/\r/\\r/g; $s =~ s/\n/\\n/g; "\"$s\"" };
  return "first difference at byte $i: " . $show->($a) . " against " . $show->($b);
}

sub same_bytes {
  my ($what, $got, $want) = @_;
  return 1 if $got eq $want;
  problem("$what: ", first_difference($got, $want));
  return 0;
}

# locations.txt: "%d" and then "\r\n%s" per name.
sub location_names {
  my ($text, $path) = @_;
  my ($count, @names) = split /\r\n/, $text, -1;
  if (!defined $count || $count !~ /^\d+$/ || $count != @names) {
    problem("$path: not a count followed by that many names");
    return ();
  }
  return @names;
}

# marketplace.txt: "%d", then per item "\r\n%s\r\n%d %d %d %d\r\n%s\r\n"
# (name, quantity, price, lowest and highest price, description).
sub market_items {
  my ($text, $path) = @_;
  my ($count, $rest) = $text =~ /\A(\d+)(.*)\z/s or do { problem("$path: does not begin with the item count"); return; };
  my @items;
  while ($rest =~ /\G\r\n([^\r\n]*)\r\n(-?\d+) (-?\d+) (-?\d+) (-?\d+)\r\n([^\r\n]*)\r\n/gc) {
    push @items, {name => $1, qty => $2, price => $3, min => $4, max => $5, desc => $6};
  }
  my $end = pos($rest) // 0;
  if ($end != length($rest) || @items != $count) {
    problem("$path: not in the marketplace format (", scalar(@items), " of $count items read, ",
            length($rest) - $end, " bytes left over)");
    return;
  }
  return \@items;
}

sub format_market {
  my ($items) = @_;
  my $out = scalar(@$items);
  $out .= "\r\n$_->{name}\r\n$_->{qty} $_->{price} $_->{min} $_->{max}\r\n$_->{desc}\r\n" for @$items;
  return $out;
}

# The crime rating of a location in the data folder, or undef.
sub crime_rating {
  my ($data, $location) = @_;
  my $details = slurp("$data/$location/details.txt");
  return undef unless defined $details;
  return $1 if $details =~ /\A(\d+)\r\n\z/;
  problem("$data/$location/details.txt: not a crime rating");
  return undef;
}

# The most interest a balance can earn in `seconds` of play: the rate starts
# at `rate` % a day of 3600 beats and rises by one point at most every five
# beats; credited dollars earn interest too.
sub most_interest {
  my ($balance, $rate, $seconds) = @_;
  my $total = 0;
  $total += ($rate + int($_ / 5)) * ($balance + $total) / 100 / 3600 for 1 .. $seconds + 1;
  return $total;
}

sub check_profile {
  my ($data, $profile, $max_game_time, $incident_location, $outcome, $deposit) = @_;
  if ($outcome ne 'ran' && $outcome ne 'surrendered') {
    problem("unknown incident outcome \"$outcome\" (ran or surrendered)");
    return;
  }
  my $data_list = slurp("$data/locations.txt");
  my $saved_list = slurp("$profile/locations.txt");
  return unless defined $data_list && defined $saved_list;
  same_bytes("$profile/locations.txt against $data/locations.txt", $saved_list, $data_list);
  my @locations = location_names($data_list, "$data/locations.txt");
  return unless @locations;
  my $crime = crime_rating($data, $incident_location);
  return unless defined $crime;

  my $bought;
  for my $i (0 .. $#locations) {
    my $loc = $locations[$i];
    my $data_details = slurp("$data/$loc/details.txt");
    my $saved_details = slurp("$profile/$loc/details.txt");
    same_bytes("$profile/$loc/details.txt against the data", $saved_details, $data_details)
      if defined $data_details && defined $saved_details;

    my $data_market = slurp("$data/$loc/marketplace.txt");
    my $saved_market = slurp("$profile/$loc/marketplace.txt");
    next unless defined $data_market && defined $saved_market;
    my $want = market_items($data_market, "$data/$loc/marketplace.txt");
    my $got = market_items($saved_market, "$profile/$loc/marketplace.txt");
    next unless $want && $got;
    if (@$want != @$got) {
      problem("$profile/$loc/marketplace.txt: ", scalar(@$got), " items, the data has ", scalar(@$want));
      next;
    }
    $bought = {%{$want->[0]}} if $i == 0;
    # Expected: the data with one unit less of the bought item and the
    # prices as saved, each of which must lie within its item's bounds.
    my @expected;
    for my $j (0 .. $#$want) {
      my %item = %{$want->[$j]};
      $item{qty} -= 1 if $i == 0 && $j == 0;
      my $price = $got->[$j]{price};
      problem("$profile/$loc/marketplace.txt: $item{name}: price $price outside $item{min}..$item{max}")
        if $price < $item{min} || $price > $item{max};
      $item{price} = $price;
      push @expected, \%item;
    }
    if ($i == 0 && $got->[0]{qty} != $want->[0]{qty} - 1) {
      problem("$profile/$loc/marketplace.txt: $want->[0]{name}: stock $got->[0]{qty}, expected ",
              $want->[0]{qty} - 1, " after buying one");
      next;
    }
    same_bytes("$profile/$loc/marketplace.txt against the data (one $want->[0]{name} bought, prices as saved)",
               $saved_market, format_market(\@expected));
  }
  return unless $bought;

  my $player = slurp("$profile/player.txt");
  return unless defined $player;
  my ($name, $desc) = (quotemeta $bought->{name}, quotemeta $bought->{desc});
  # The inventory; cash, bank, debt; rates and carries; game time; trades
  # and health; items sold and incidents; powerups; loads; checksum.
  if ($player !~ /\A1\r\n$name\r\n$desc\r\n1 (\d+) 0 0\r\n(-?\d+) (\d+) (\d+)\r\n(\d+) (\d+) (\d+\.\d{6}) (\d+\.\d{6})\r\n(\d+)\r\n0 0 (\d+)\r\n0 (\d+) (\d+)\r\n0 0 0\r\n0\r\n-?\d+\r\n\z/) {
    (my $shown = $player) =~ s/\r\n/\\r\\n/g;
    problem("$profile/player.txt: not one unit of $bought->{name} bought, no trade, no powerup and no load: \"$shown\"");
    return;
  }
  my ($price, $cash, $bank, $debt, $deposit_rate, $loan_rate, $deposit_carry, $loan_carry, $game_time, $health,
      $incidents, $solved) = ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12);
  problem("$profile/player.txt: price paid $price outside $bought->{min}..$bought->{max}")
    if $price < $bought->{min} || $price > $bought->{max};
  problem("$profile/player.txt: game time $game_time ms, more than the ${max_game_time} ms the game ran")
    if $game_time > $max_game_time;

  # The incident: one met; solved when the player ran, not when he
  # surrendered. A caught Run costs one standard hit of R(5) x crime (at
  # least 1); Surrender halves the cash and costs another hit when less
  # than $200 is left.
  my $left = 1000 - $price;
  my $want_cash = ($outcome eq 'ran' ? $left : int($left / 2)) - $deposit;
  problem("$profile/player.txt: cash $cash, expected $want_cash after paying $price out of 1000, ",
          ($outcome eq 'ran' ? '' : 'surrendering half of the rest, '), "and depositing $deposit")
    if $cash != $want_cash;
  problem("$profile/player.txt: $incidents incidents met, $solved solved; expected 1 and ",
          ($outcome eq 'ran' ? 1 : 0), " (the player $outcome)")
    if $incidents != 1 || $solved != ($outcome eq 'ran' ? 1 : 0);
  my @hits = map { $_ * $crime < 1 ? 1 : $_ * $crime } 0 .. 4;
  my %health = $outcome eq 'ran' ? (100 => 1) : ();
  for my $h (@hits) {
    if ($outcome eq 'surrendered' && int($left / 2) < 200) { $health{100 - $h - $_} = 1 for @hits; }
    else { $health{100 - $h} = 1; }
  }
  problem("$profile/player.txt: health $health; after the player $outcome at crime rating $crime it is one of ",
          join(' ', sort { $b <=> $a } keys %health))
    unless $health{$health};

  # The bank: the deposit and at most the interest that the play time can
  # have earned (credited dollars and the carry together), no more.
  problem("$profile/player.txt: loan rate $loan_rate is not the deposit rate $deposit_rate + 3")
    if $deposit_rate < 1 || $loan_rate != $deposit_rate + 3;
  my $seconds = int($max_game_time / 1000) + 1;
  my $most_deposit = most_interest(1000 + $deposit, 2, $seconds);
  my $most_loan = most_interest(800, 5, $seconds);
  my $earned = $bank - (1000 + $deposit) + $deposit_carry;
  problem("$profile/player.txt: bank balance $bank (carry $deposit_carry) is not \$1000 and the \$$deposit ",
          "deposited with at most \$", sprintf('%.2f', $most_deposit), " of interest")
    if $bank < 1000 + $deposit || $earned > $most_deposit;
  my $charged = $debt - 800 + $loan_carry;
  problem("$profile/player.txt: debt $debt (carry $loan_carry) is not \$800 with at most \$",
          sprintf('%.2f', $most_loan), " of interest")
    if $debt < 800 || $charged > $most_loan;
  problem("$profile/player.txt: interest carries $deposit_carry $loan_carry above one dollar")
    if $deposit_carry > 1 || $loan_carry > 1;
}

sub check_same {
  my ($a, $b) = @_;
  my @files_a = sort(list_files($a, ''));
  my @files_b = sort(list_files($b, ''));
  problem("$b holds [@files_b], $a held [@files_a]") if "@files_a" ne "@files_b";
  for my $f (@files_a) {
    my ($x, $y) = (slurp("$a/$f"), slurp("$b/$f"));
    same_bytes("$b/$f changed", $y, $x) if defined $x && defined $y;
  }
}

sub list_files {
  my ($root, $rel) = @_;
  opendir(my $dh, "$root/$rel") or return ();
  my @out;
  for my $e (sort grep { $_ ne '.' && $_ ne '..' } readdir $dh) {
    my $path = $rel eq '' ? $e : "$rel/$e";
    push @out, -d "$root/$path" ? list_files($root, $path) : $path;
  }
  return @out;
}

# What every log holds: one opening line at the very start, one closing line
# at the very end, CR LF line breaks only. Returns the lines.
sub log_lines {
  my ($path) = @_;
  my $log = slurp($path);
  return () unless defined $log;
  problem("$path: does not begin with \"Starting Tarnwick ...\"") unless $log =~ /\AStarting Tarnwick \.\.\.\r\n/;
  problem("$path: does not end with \"\\r\\nTarnwick game ended.\"") unless $log =~ /\r\nTarnwick game ended\.\z/;
  my $opening = () = $log =~ /Starting Tarnwick \.\.\./g;
  my $closing = () = $log =~ /Tarnwick game ended\./g;
  problem("$path: $opening opening lines, $closing closing lines (one of each expected)")
    if $opening != 1 || $closing != 1;
  problem("$path: a line break that is not CR LF") if $log =~ /\r(?!\n)|(?<!\r)\n/;
  return split /\r\n/, $log, -1;
}

# Finds `want` (exact lines, or regexes) in order; each after the one before.
sub in_order {
  my ($path, $lines, @want) = @_;
  my $at = 0;
  for my $w (@want) {
    my $found;
    for my $i ($at .. $#$lines) {
      if (ref $w ? $lines->[$i] =~ $w : $lines->[$i] eq $w) { $found = $i; last; }
    }
    if (!defined $found) {
      problem("$path: no line \"$w\" after line ", $at + 1, " (the lines before it were in order)");
      return undef;
    }
    $at = $found + 1;
  }
  return $at;
}

# Lines that the economy tick writes on its own whenever it runs; a message
# without a line break of its own ("done.") may continue the last of them.
my $tick_line = qr/(?:(?:Deposit|Loan) interest rate : -?[0-9.]+\[-?\d+\]|Transfering (?:account|debt) interest \(1\) \.\.\.)/;
my $price_update = qr/Updating prices \.\.\.done\./;

sub check_play_log {
  my ($path, $nick, $data, $incident_location) = @_;
  my @lines = log_lines($path);
  return unless @lines;
  my $list = slurp("$data/locations.txt");
  my @locations = defined $list ? location_names($list, "$data/locations.txt") : ();
  my $crime = crime_rating($data, $incident_location);

  # One incident, met in the location of that crime rating, after its
  # interval of (15 - crime) x 10 beats; the beat is read after the dialog
  # closed, so both numbers are the same.
  my @incidents = grep { /^\[INCIDENT\]/ } @lines;
  if (@incidents != 1) {
    problem("$path: ", scalar(@incidents), " incident lines, expected 1");
  } elsif ($incidents[0] !~ m{^\[INCIDENT\] : last/current/crimeRating : \((\d+)/(\d+)/(\d+)\)$}) {
    problem("$path: \"$incidents[0]\" is not \"[INCIDENT] : last/current/crimeRating : (%d/%d/%d)\"");
  } elsif (defined $crime && ($3 != $crime || $1 != $2 || $2 <= (15 - $crime) * 10)) {
    problem("$path: \"$incidents[0]\": expected crime rating $crime ($incident_location), the same beat twice ",
            "and a beat above ", (15 - $crime) * 10);
  }
  in_order($path, \@lines, "Initializing game ...", qr/^\[INCIDENT\]/, "Saving game for ($nick) ... ");

  my @save_block = ("==Saving game...[$nick]", " -creating folder : profiles/$nick", " -marketplace list saved.",
                    (map { " -saving marketplace info [$_]" } @locations), " -saving player info");
  my $at = in_order($path, \@lines, "Checking profile : $nick", "[NEW GAME]", "Creating new game.", @save_block,
                    "==Game saved!", "New profile saved.", "Initializing game ...", "Saving game for ($nick) ... ");
  if (defined $at) {
    # The Save Game command: its opening text (ending in a blank), the
    # profile's lines, and "done." continuing the last of them.
    for my $k (0 .. $#save_block) {
      next if ($lines[$at + $k] // '') eq $save_block[$k];
      problem("$path: line ", $at + $k + 1, " of the Save Game command is \"", $lines[$at + $k] // '(end)',
              "\", expected \"$save_block[$k]\"");
      last;
    }
    my $i = $at + @save_block;
    if (($lines[$i] // '') ne "==Game saved!done.") {
      # The economy tick still runs while the "Game saved" box opens and
      # closes (a known fault of the event hook), so its lines may come in
      # between; the command's "done." then continues the last of them.
      if (($lines[$i] // '') ne "==Game saved!") {
        problem("$path: line ", $i + 1, " is \"", $lines[$i] // '(end)', "\", expected \"==Game saved!done.\"");
      } else {
        $i++;
        $i++ while $i <= $#lines && $lines[$i] =~ /^(?:$tick_line|$price_update)$/;
        problem("$path: the Save Game command's \"done.\" does not follow \"==Game saved!\" (line ", $i + 1,
                ": \"", $lines[$i] // '(end)', "\")")
          unless ($lines[$i] // '') =~ /^${tick_line}done\.$/;
      }
    }
  }
  my $saves = grep { $_ eq "==Saving game...[$nick]" } @lines;
  my $saved = grep { /^==Game saved!/ } @lines;
  problem("$path: $saves saves begun and $saved finished; two of each expected (new game and Save Game, none on exit)")
    if $saves != 2 || $saved != 2;
  for my $bad (qr/^Forced exit/, qr/^Profile refused/, qr/^==Saving game failed/, qr/^Game data refused/) {
    problem("$path: unexpected line \"$_\"") for grep { $_ =~ $bad } @lines;
  }
}

sub check_load_log {
  my ($path, $nick) = @_;
  my @lines = log_lines($path);
  return unless @lines;
  in_order($path, \@lines, "[LOAD GAME]", "Initializing game ...");
  for my $bad (qr/^\[NEW GAME\]/, qr/^==Saving game/, qr/^Forced exit/, qr/^Profile refused/, qr/^Killed/) {
    problem("$path: unexpected line \"$_\"") for grep { $_ =~ $bad } @lines;
  }
}

my $mode = shift @ARGV // '';
if ($mode eq 'profile' && @ARGV == 6) { check_profile(@ARGV); }
elsif ($mode eq 'same' && @ARGV == 2) { check_same(@ARGV); }
elsif ($mode eq 'playlog' && @ARGV == 4) { check_play_log(@ARGV); }
elsif ($mode eq 'loadlog' && @ARGV == 2) { check_load_log(@ARGV); }
else {
  die "usage: $0 profile DATA PROFILE MAX_MS LOCATION ran|surrendered DEPOSIT | same A B | playlog LOG NICK DATA LOCATION"
    . " | loadlog LOG NICK\n";
}

print "  $_\n" for @problems;
exit(@problems ? 1 : 0);
