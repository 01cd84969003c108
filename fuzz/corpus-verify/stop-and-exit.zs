# zorbin-remake 1.0.3
seed 5
wait 800
menu start
wait 300
keydown 39
wait 700
keyup 39
wait 140
keydown 32
wait 90
keyup 32
wait 1500
keydown 37
wait 400
keyup 37
wait 600
menu stop
wait 500
expect i 4
expect j 5
expect score 0
expect highscore 0
expect lives 5
expect lifepoints 0
expect itemvalue 100
expect collected 0
expect itemsleft 10
expect section 1
expect dying 0
expect blinkcount 0
expect houses(0) 9
expect houses(1) 1
expect houses(2) 8
expect houses(3) 16
expect houses(4) 19
expect houses(5) 3
expect houses(6) 0
expect houses(7) 14
expect houses(8) 18
expect houses(9) 5
expect houses(10) 0
expect mines(0) 11
expect mines(1) 7
expect mines(2) 3
expect mines(3) 9
expect mines(4) 13
expect mines(5) 0
expect mines(6) 0
expect mines(7) 0
expect mines(8) 0
expect mines(9) 0
expect mines(10) 0
expect mines(11) 0
expect mines(12) 0
expect mines(13) 0
expect mines(14) 0
expect minecount 5
expect ladders(0) 0
expect ladders(1) 0
expect ladders(2) 0
expect ladders(3) 0
expect ladders(4) 0
expect ladders(5) 0
expect ladders(6) 0
expect laddercount 0
expect playerx 7750
expect playery 6315
expect direction 0
expect climbdir 0
expect moving 0
expect facing 3
expect walkframe 1
expect crouch 0
expect onladder 0
expect jumpphase 0
expect jumpstage 0
expect onlift 0
expect liftphase 49
expect lifty 5825
expect liftmoving 1
expect rightkey 0
expect downkey 0
expect leftkey 0
expect upkey 0
expect spacekey 0
expect goright 0
expect godown 0
expect goleft 0
expect goup 0
expect enemyactive(0) 1
expect enemyactive(1) 0
expect enemyactive(2) 1
expect enemyactive(3) 0
expect enemyactive(4) 0
expect enemyside(0) 0
expect enemyside(1) 0
expect enemyside(2) 1
expect enemyside(3) 0
expect enemyside(4) 0
expect enemyemerge(0) 22
expect enemyemerge(1) 0
expect enemyemerge(2) 22
expect enemyemerge(3) 0
expect enemyemerge(4) 0
expect enemyx(0) 4000
expect enemyx(1) 0
expect enemyx(2) 6500
expect enemyx(3) 0
expect enemyx(4) 0
expect enemyy(0) 3065
expect enemyy(1) 0
expect enemyy(2) 2065
expect enemyy(3) 0
expect enemyy(4) 0
expect enemydir(0) 2
expect enemydir(1) 0
expect enemydir(2) 4
expect enemydir(3) 0
expect enemydir(4) 0
expect enemystep(0) 0
expect enemystep(1) 0
expect enemystep(2) 42
expect enemystep(3) 0
expect enemystep(4) 0
expect rnd 16
menu exit
