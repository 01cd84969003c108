# zorbin-remake 1.0.3
seed 1
menu start
wait 1500
keydown 39
wait 490
keyup 39
keydown 37
wait 700
keyup 37
keydown 38
wait 350
keyup 38
keydown 39
wait 280
keyup 39
keydown 32
wait 70
keyup 32
wait 280
keydown 39
wait 70
keyup 39
keydown 38
wait 350
keyup 38
keydown 37
wait 70
keyup 37
keydown 32
wait 350
keyup 32
wait 140
keydown 37
wait 350
keyup 37
keydown 39
wait 140
keyup 39
keydown 38
wait 280
keyup 38
keydown 32
wait 70
keyup 32
wait 210
keydown 40
wait 70
keyup 40
keydown 39
wait 420
keyup 39
keydown 37
wait 70
keyup 37
keydown 32
wait 70
keyup 32
wait 280
keydown 37
wait 350
keyup 37
keydown 40
wait 350
keyup 40
keydown 37
wait 280
keyup 37
keydown 32
wait 210
keyup 32
wait 210
keydown 37
wait 140
keyup 37
keydown 32
wait 70
keyup 32
wait 280
keydown 37
wait 630
keyup 37
keydown 39
wait 630
keyup 39
keydown 32
wait 70
keyup 32
wait 280
keydown 40
wait 350
keyup 40
keydown 37
wait 70
keyup 37
keydown 32
wait 210
keyup 32
wait 210
keydown 37
wait 420
keyup 37
keydown 39
wait 140
keyup 39
keydown 40
wait 350
keyup 40
keydown 39
wait 490
keyup 39
keydown 32
wait 70
keyup 32
wait 280
keydown 39
wait 2710
expect i 6
expect j 6
expect score 1000
expect highscore 0
expect lives 5
expect lifepoints 1000
expect itemvalue 120
expect collected 0
expect itemsleft 10
expect section 2
expect dying 0
expect blinkcount 0
expect houses(0) 20
expect houses(1) 4
expect houses(2) 17
expect houses(3) 18
expect houses(4) 0
expect houses(5) 9
expect houses(6) 19
expect houses(7) 14
expect houses(8) 5
expect houses(9) 3
expect houses(10) 0
expect mines(0) 11
expect mines(1) 8
expect mines(2) 12
expect mines(3) 5
expect mines(4) 10
expect mines(5) 7
expect mines(6) 0
expect mines(7) 0
expect mines(8) 0
expect mines(9) 0
expect mines(10) 0
expect mines(11) 0
expect mines(12) 0
expect mines(13) 0
expect mines(14) 0
expect minecount 6
expect ladders(0) 0
expect ladders(1) 0
expect ladders(2) 0
expect ladders(3) 0
expect ladders(4) 0
expect ladders(5) 0
expect ladders(6) 0
expect laddercount 0
expect playerx 7500
expect playery 6315
expect direction 0
expect climbdir 0
expect moving 0
expect facing 0
expect walkframe 1
expect crouch 0
expect onladder 0
expect jumpphase 0
expect jumpstage 0
expect onlift 0
expect liftphase 0
expect lifty 3080
expect liftmoving 0
expect rightkey 0
expect downkey 0
expect leftkey 0
expect upkey 0
expect spacekey 0
expect goright 0
expect godown 0
expect goleft 0
expect goup 0
expect enemyactive(0) 0
expect enemyactive(1) 0
expect enemyactive(2) 0
expect enemyactive(3) 0
expect enemyactive(4) 0
expect enemyside(0) 0
expect enemyside(1) 0
expect enemyside(2) 0
expect enemyside(3) 0
expect enemyside(4) 0
expect enemyemerge(0) 0
expect enemyemerge(1) 0
expect enemyemerge(2) 0
expect enemyemerge(3) 0
expect enemyemerge(4) 0
expect enemyx(0) 0
expect enemyx(1) 0
expect enemyx(2) 0
expect enemyx(3) 0
expect enemyx(4) 0
expect enemyy(0) 0
expect enemyy(1) 0
expect enemyy(2) 0
expect enemyy(3) 0
expect enemyy(4) 0
expect enemydir(0) 0
expect enemydir(1) 0
expect enemydir(2) 0
expect enemydir(3) 0
expect enemydir(4) 0
expect enemystep(0) 0
expect enemystep(1) 0
expect enemystep(2) 0
expect enemystep(3) 0
expect enemystep(4) 0
expect rnd 14
